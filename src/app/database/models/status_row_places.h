#pragma once

#include "app/database/schema/inventory_status_info.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace sql {
class Connection;
}

// Where a status row stands among rows of the same date: its storage number (rowid),
// which every reader of the history orders by (StatusRowOrder). So that every device orders
// them alike, a row the server holds stands by the server's creation stamp of its record, then
// by its whole id: each millisecond has its own numbers, and its rows hold them in the order of
// their ids, whatever order they arrived in. A row made here and not yet sent stands after all of
// those, in the order it was made, and takes its server place once its create is answered.
// The place is the rowid rather than a column of its own because every reader of a history
// orders by it already, so reading costs nothing more; a row that arrives before rows of its
// millisecond whose ids sort after it, and finds no free number between, moves those up far
// enough to leave room for the rows arriving after it (a pull's slices walked side by side).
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

// A file whose rows of one millisecond stood by the first three letters of their ids, then as
// they arrived, has them stand by their whole ids. Gives the batches whose rows moved, to be
// folded again.
QStringList orderTiesByWholeId(sql::Connection& c);

// Id -> the server's `created` text of that record.
using Created = QHash<QString, QString>;

// Gives the row `id` its server place (nothing when it has it, or when `created` does not read).
void place(sql::Connection& c, const QString& id, const QString& created);
// Writes a row from the server whole (Connection::upsertWhole) at its server place, unless the
// stored row waits for upload (false then: it stays as it is, as for every table).
bool storeFromServer(sql::Connection& c, const inventory_status_info& row, const QString& created);
// The same for a page of rows, one after the other, each at its place by `created`: gives
// whether each was written.
QList<bool> storeAllFromServer(sql::Connection& c, const QList<inventory_status_info>& rows, const Created& created);

} // namespace StatusRowPlaces
