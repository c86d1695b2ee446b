/*
 * Fills client and document rows and upserts them through the database models, waiting for each
 * write to finish. A client is only a struct until it is passed to `store`, so a test can set more
 * fields first; `document` fills and writes in one call.
 */
#pragma once

#include "app/database/models/client_db.h"
#include "app/database/models/inventory_doc_db.h"
#include "fixtures/await.h"

#include <QDateTime>

// Clients and documents put straight into the store, as earlier saves and syncs leave them.
namespace ClientRecords {

inline client_info client(const QString& id, const QString& name, ClientType type,
                          ActionTypes action = ActionTypes::none)
{
    client_info c;
    c.id = id;
    c.name = name;
    c.type = int(type);
    c.action = int(action);
    return c;
}

inline client_info store(client_info c)
{
    await(ClientDB::instance().upsertClient(c));
    return c;
}

inline inventory_doc_info document(const QString& id, const QString& clientId, DocTypes type, const QString& dcNo,
                                   ActionTypes action = ActionTypes::none)
{
    inventory_doc_info d;
    d.id = id;
    d.clientId = clientId;
    d.type = int(type);
    d.dcNo = dcNo;
    d.action = int(action);
    // Fixed, so a test can expect the date shown as 05-Mar-2024.
    d.inventoryDate = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
    await(InventroyDocDB::instance().upsertInventoryDocInfo(d));
    return d;
}

} // namespace ClientRecords
