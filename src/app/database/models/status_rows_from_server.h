#pragma once

#include "app/database/models/status_row_places.h"
#include "app/database/schema/inventory_status_info.h"

#include <QList>
#include <QStringList>

namespace sql {
class Connection;
}

// Status rows from the server meet the rows this device made. Rows are stored as their records
// hold them, each at its server place, and every batch they belong to is folded again
// (StatusRowFold): a colleague's row read as its change on top of the row before it, so that a
// row made from an older state hides nobody's move, and every device holds the same batch. No
// row is rewritten to be sent again: every device folds alike.
namespace StatusRowsFromServer {

struct Stored {
    QList<inventory_status_info> rows; // the rows written, then the rows the fold rewrote
    QStringList notices; // refused moves and short material the user has not been told of
};

// Writes the rows (a row waiting for upload stays, as for every table), each at its server place
// (`created`, id -> the server's creation stamp), then folds the batches written. Runs inside the
// caller's transaction.
Stored store(sql::Connection& c, const QList<inventory_status_info>& rows, const StatusRowPlaces::Created& created);

// The create of a row made here was answered: state none while the stored row is still `sent`,
// and from now on the place of its server record.
void markCreated(sql::Connection& c, const inventory_status_info& sent, const QString& created);

} // namespace StatusRowsFromServer
