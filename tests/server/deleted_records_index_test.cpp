#include "fixtures/pocketbase_server.h"

#include <QProcess>
#include <gtest/gtest.h>

// The pull of deletions asks every collection for the company's records deleted since a time, in
// the order of `updated`: the server answers it from an index of the deleted records alone rather
// than by reading every record of the company, and the pull of records keeps its own index.
TEST(DeletedRecordsIndex, ThePullOfDeletionsReadsOnlyTheDeletedRecords)
{
    PocketBaseServer server;
    const auto plan = [&](const QString& collection, const QString& terms) {
        // The statement the server makes of the pull's filter, its rule added.
        const QString sql = QStringLiteral("EXPLAIN QUERY PLAN SELECT t.* FROM %1 AS t WHERE (t.company_id = 'c') AND "
                                           "(t.updated >= '2024-01-01 00:00:00'%2 AND t.company_id = 'c') ORDER BY "
                                           "t.updated ASC, t.id ASC LIMIT 500")
                                .arg(collection, terms);
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {server.dataDir() + QStringLiteral("/data.db"), sql});
        EXPECT_TRUE(sqlite.waitForFinished(30000)) << sqlite.errorString().toStdString();
        return QString::fromUtf8(sqlite.readAllStandardOutput());
    };
    for (const char* name : {"product_category_info", "product_info", "product_specification_info",
                             "product_schema_info", "client_info", "inventory_doc_info", "inventory_info",
                             "inventory_status_info", "batch_specification_info", "batch_specification_schema_info"}) {
        const QString collection = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        EXPECT_TRUE(plan(collection, QStringLiteral(" AND t.isdeleted = 1")).contains(QStringLiteral("_deleted (")));
        EXPECT_TRUE(plan(collection, QString()).contains(QStringLiteral("_company (company_id=? AND updated>?)")));
    }
}
