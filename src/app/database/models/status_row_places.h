#pragma once

#include "app/database/schema/inventory_status_info.h"

#include <QHash>
#include <QString>

namespace sql {
class Connection;
}

// Where a status row stands among rows of the same date and `used`: its storage number (rowid),
// which every reader of the history orders by (StatusRowOrder). So that every device orders
// them alike, a row the server holds stands by the server's creation stamp of its record, then
// by its id; a row made here and not yet sent stands after all of those, in the order it was
// made, and takes its server place once its create is answered. The order in which a device
// happened to store server rows never decides: two devices store them in different orders.
// The place is the rowid rather than a column of its own because every reader of a history
// orders by it already, so reading costs nothing more.
//
// The same bookkeeping knows which rows this device made: those it rebuilds when a colleague's
// row arrives before them (StatusRowsFromServer).
namespace StatusRowPlaces {

// Made at every open when missing: the table of rows made here. A file of an earlier version
// counts its rows waiting for their create as made here and places them after every other row.
void createBookkeeping(sql::Connection& c);

// The row `id`, just written here as a new row (action create), is one this device made: it
// stands after every row of the server and every row made here before it. Every write of a new
// row of this device passes here (InventoryStatusDB::addInventoryStatus).
void madeHere(sql::Connection& c, const QString& id);

// Id -> the server's `created` text of that record.
using Created = QHash<QString, QString>;

// The storage number of a server record made at `created` with `id`; none (0) when the stamp
// does not read as a date-time.
qint64 placeOf(const QString& created, const QString& id);

// Gives the row `id` its server place (nothing when it has it, or when `created` does not read).
// A place another row holds already (a creation in the same millisecond with ids of the same
// first three letters) gives the next free one.
void place(sql::Connection& c, const QString& id, const QString& created);
// Writes a row from the server whole (Connection::upsertWhole) at its server place, unless the
// stored row waits for upload (false then: it stays as it is, as for every table).
bool storeFromServer(sql::Connection& c, const inventory_status_info& row, const QString& created);

} // namespace StatusRowPlaces
