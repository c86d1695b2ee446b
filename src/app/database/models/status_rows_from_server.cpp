#include "status_rows_from_server.h"

#include "app/database/models/status_row_fold.h"
#include "app/database/sync_state.h"

#include <QSet>

using Row = inventory_status_info;

namespace StatusRowsFromServer {

Stored store(sql::Connection& c, const QList<Row>& rows, const StatusRowPlaces::Created& created)
{
    Stored stored;
    stored.rows.reserve(rows.size());
    QSet<QString> batches;
    // As every table's pull writes its rows (TableAccess::storeFromServer), each at its place.
    const QList<bool> written = StatusRowPlaces::storeAllFromServer(c, rows, created);
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (written.at(i)) {
            stored.rows << rows.at(i);
            batches.insert(rows.at(i).inventoryId);
        }
    for (const QString& batchId : std::as_const(batches)) {
        StatusRowFold::Result folded = StatusRowFold::refold(c, batchId, StatusRowFold::Tell::newNotices);
        stored.rows += folded.changed;
        stored.notices += folded.notices;
    }
    return stored;
}

void markCreated(sql::Connection& c, const Row& sent, const QString& created)
{
    SyncState::setAction<Row>(c, sent.id, ActionTypes::none, sent);
    StatusRowPlaces::place(c, sent.id, created);
    // The row's server place may stand before rows it stood after while it waited.
    StatusRowFold::refold(c, sent.inventoryId, StatusRowFold::Tell::nothing);
}

} // namespace StatusRowsFromServer
