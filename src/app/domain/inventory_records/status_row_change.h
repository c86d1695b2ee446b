#pragma once

#include "app/domain/inventory_stage_manager.h"

#include <QList>
#include <QString>
#include <optional>

// What one status row changed against the row it was made on: the pieces it moved (from the
// stage the maker saw to the stage it chose), what it added to or took from pieces' measures,
// and what it added to `used`. A row made on one device and a row made on another from the same
// state are both read as their changes, one after the other in the shared order, so neither
// hides the other and every device folds them into the same batch.
//
// Stored in `made_change` as compact JSON: {"moved":[[piece,from,to],...],"measures":
// [[piece,delta],...],"used":delta}, piece numbers from 1.
struct StatusRowChange {
    struct Move {
        int piece = 0;
        Stages from = Stages::none;
        Stages to = Stages::none;
        bool operator==(const Move&) const = default;
    };
    struct Measure {
        int piece = 0;
        double delta = 0.0;
        bool operator==(const Measure&) const = default;
    };
    QList<Move> moved;
    QList<Measure> measures;
    double usedAdded = 0.0;

    bool operator==(const StatusRowChange&) const = default;

    // The pieces' state a row holds.
    struct State {
        QList<Stages> stages;
        QList<double> measures;
        double used = 0.0;
        bool operator==(const State&) const = default;
    };

    // What `after` changed against `before`; none when their pieces do not match.
    static std::optional<StatusRowChange> between(const State& before, const State& after);

    QString toJson() const;
    // None for an empty text (a row that stands for itself) and for text that does not read.
    static std::optional<StatusRowChange> fromJson(const QString& json);

    // The change applied to the state a piece holds now. A move is applied when the piece still
    // stands where the maker saw it, or when its stage now allows the move; otherwise it is
    // refused (also a second dispatch or return of one piece). A measure never goes below zero:
    // what a consumption asked beyond what was left is short, `used` grows by what was taken,
    // and a material piece emptied so is used up.
    struct Applied {
        State state;
        QList<int> refusedPieces; // piece numbers from 1
        double shortage = 0.0; // in the default unit
    };
    Applied applyTo(const State& now) const;

    // Whether this change gives back exactly what `consumption` took: the same amount to each
    // piece it drew on and to no other, `used` lowered by what it raised it, and no move but a
    // used-up piece it gives to back in stock. A production's deletion gives its consumptions
    // back so; the give-back is known by it alone.
    bool givesBack(const StatusRowChange& consumption) const;
};
