#pragma once

#include "app/database/schema/inventory_status_info.h"
#include "app/domain/inventory_records/status_row_change.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace sql {
class Connection;
}

// A batch's stages and measures as every device reads them from its status rows: oldest first
// in the shared order (StatusRowOrder), a row that stands for itself (a batch's first row, a row
// of an earlier version) is what it holds, and every other row is its change (StatusRowChange)
// applied to the row before it. Two devices that moved, dispatched or consumed from one state
// apart from each other so both count, and every device, also one that pulls everything from
// nothing, holds the same rows once it holds the same records. The stored arrays and `used` are
// the folded ones, so every reader of the table reads the batch as folded.
namespace StatusRowFold {

// Made at every open when missing: which rows' refused moves and shortages the user was told.
void createBookkeeping(sql::Connection& c);

// A new row made here records what it changes against the row it follows now (before it is
// written); a stored row written again keeps its change.
void recordChange(sql::Connection& c, inventory_status_info& row);

// One row of a batch's history as the fold reads it.
struct Folded {
    std::optional<StatusRowChange::State> state; // as folded; none for a row that does not read
    bool readAsChange = false; // false: the row stands for itself
    // Of a row read as its change: what the change came to on the row before it (a consumption
    // left short by another took less than it asked), and the moves it refused and the material
    // it lacked.
    StatusRowChange cameTo;
    QList<int> refusedPieces;
    double shortage = 0.0;
};
// The fold of `history`, a batch's live rows oldest first (StatusRowOrder), one entry per row;
// nothing is written. Every device that holds the same rows folds them alike.
QList<Folded> fold(const QList<inventory_status_info>& history);

struct Result {
    QList<inventory_status_info> changed; // rows whose stored state the fold rewrote
    QStringList notices; // what the user is told: refused moves, material that was short
};
enum class Tell { newNotices, nothing };
// Folds the batch's live rows again and writes every row whose state changes. With `newNotices`
// a refused move or a shortage is told once per row, on the first fold that finds it.
Result refold(sql::Connection& c, const QString& batchId, Tell tell);

} // namespace StatusRowFold
