#include "tables.h"

#include "app/database/models/kept_deletions.h"
#include "app/database/models/preference_seen.h"
#include "app/database/models/pull_retry.h"
#include "app/database/models/server_seen.h"
#include "app/database/models/status_row_fold.h"
#include "app/database/models/states_before_deletion.h"
#include "app/database/models/status_row_places.h"
#include "app/database/models/taken_give_backs.h"

namespace schema {

namespace {
const QString statusDateIndex = QStringLiteral("CREATE INDEX status_date ON inventory_status_info (date)");
} // namespace

const QList<const sql::TableInfo*>& allSchemaEntities()
{
    static const QList<const sql::TableInfo*> tables{
        &sql::tableInfo<category_info>(),
        &sql::tableInfo<product_info>(),
        &sql::tableInfo<preference_info>(),
        &sql::tableInfo<specification_info>(),
        &sql::tableInfo<image_info>(),
        &sql::tableInfo<client_info>(),
        &sql::tableInfo<inventory_doc_info>(),
        &sql::tableInfo<inventory_info>(),
        &sql::tableInfo<batch_specification_schema_info>(),
        &sql::tableInfo<batch_specification_info>(),
        &sql::tableInfo<inventory_status_info>(),
        &sql::tableInfo<product_schema_info>(),
    };
    return tables;
}

void onCreate(sql::Connection& connection)
{
    for (const sql::TableInfo* table : allSchemaEntities())
        connection.execute(table->createSql());
    connection.execute(statusDateIndex);
}

void beforeOpen(sql::Connection& connection)
{
    connection.executeScript(QStringLiteral("PRAGMA cache_size = -%1;").arg(pageCacheKiB));
    ServerSeen::createTable(connection);
    for (const sql::TableInfo* table : allSchemaEntities())
        ServerSeen::indexWaitingRows(connection, table->name);
    PullRetry::createTable(connection);
    PreferenceSeen::createTable(connection);
    KeptDeletions::createTable(connection);
    StatesBeforeDeletion::createTable(connection);
    StatusRowPlaces::createBookkeeping(connection);
    StatusRowFold::createBookkeeping(connection);
    TakenGiveBacks::createTable(connection);
    // A one-batch statistic reads the batch's rows by date without scanning every status row.
    connection.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS status_batch_date ON inventory_status_info (inventory_id, date)"));
    // A document's batches are found without scanning every batch, and whether they name a
    // product is read from the index alone (the document list asks it of every document).
    connection.execute(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS batch_document_product ON inventory_info (inventory_doc_id, product_id)"));
    connection.execute(QStringLiteral("DROP INDEX IF EXISTS batch_document"));
    // A stock report reads its products' batches product by product.
    connection.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS batch_product ON inventory_info (product_id)"));
}

void onUpgrade(sql::Connection& connection, int from, int to)
{
    if (from >= to)
        return;
    if (from < 2) {
        connection.execute(sql::tableInfo<client_info>().createSql());
        connection.execute(sql::tableInfo<inventory_doc_info>().addColumnSql(u"client_id"));
    }
    if (from < 3)
        connection.execute(sql::tableInfo<batch_specification_info>().addColumnSql(u"order"));
    if (from < 4)
        connection.execute(statusDateIndex);
    // Version 5 changed no table; the file is only stamped with the new version.
    if (from < 6)
        connection.execute(sql::tableInfo<inventory_status_info>().addColumnSql(u"made_change"));
    if (from < 7) {
        StatusRowFold::createBookkeeping(connection);
        for (const QString& batch : StatusRowPlaces::orderTiesByWholeId(connection))
            StatusRowFold::refold(connection, batch, StatusRowFold::Tell::nothing);
    }
}

} // namespace schema
