#pragma once

#include "platform/state/observable.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The date of a stage move as its screens keep it: the value in force and the "dd-MM-yyyy" text
// typed for it. A typed day counts only when it formats back to exactly the typed text; it keeps
// the hour and minute of the value it replaces.
class MoveDate {
public:
    MoveDate();

    rx::Rx<QDateTime> value;
    QString text;

    static inline const QString format = QStringLiteral("dd-MM-yyyy");

    // Takes `typed` as the text; true when it named a day, which then became the value.
    bool setText(const QString& typed);
    // A day from the calendar keeps the time of day of the value.
    void pickDay(const QDate& day);
    // A time from the clock: its hour and minute, seconds 0.
    void setTime(int hour, int minute);
    // Replaces value and text at once (a loaded document, a restored entry).
    void reset(const QDateTime& moment);

    // The message under the field for `text`, none when it is fine. The screens word the upper
    // limit differently, so they pass it.
    std::optional<QString> problem(const QString& afterLimitMessage) const;
    // Whether the text is no day at all or lies after the upper limit: then a save must wait.
    bool blocksSave() const;
};
