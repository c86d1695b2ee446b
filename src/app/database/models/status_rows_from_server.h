#pragma once

#include "app/database/models/status_row_places.h"
#include "app/database/schema/inventory_status_info.h"

#include <QList>

namespace sql {
class Connection;
}

// Status rows from the server meet the rows this device made. Every row is a snapshot of the
// whole batch taken from the row before it, so a colleague's row that arrives before one of ours
// would otherwise hide its move, or ours would hide the colleague's. Each row made here keeps
// what it changed itself (the stages of the pieces it moved, what it took from each measure and
// added to `used`) and takes everything else from the row now before it; rebuilt rows wait for
// upload. What a row changed is what it differs in from the row before it, read before the
// arriving rows are written: a row rebuilt differs from its new predecessor in just that again. Rows of other devices
// are never rewritten here: their own devices rebuild them.
namespace StatusRowsFromServer {

// Writes the rows (a row waiting for upload stays, as for every table), each at its server place
// (`created`, id -> the server's creation stamp), then rebuilds the rows made here in the
// batches written. Runs inside the caller's transaction. Gives the rows written, then the rows
// rebuilt.
QList<inventory_status_info> store(sql::Connection& c, const QList<inventory_status_info>& rows,
                                   const StatusRowPlaces::Created& created);

// The create of a row made here was answered: state none while the stored row is still `sent`,
// and from now on the place of its server record.
void markCreated(sql::Connection& c, const inventory_status_info& sent, const QString& created);

} // namespace StatusRowsFromServer
