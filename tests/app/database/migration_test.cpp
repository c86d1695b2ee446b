/*
 * Checks that opening a file of an older version brings it to version 7 with its rows kept. Each
 * test lets the application create a current file, resets the application's instance, reshapes or
 * restamps the file through a RawFile, and opens it again through the application, which is when
 * migration steps run. After one more reset a second RawFile reads what the open left behind. The
 * resets are part of the method: without them the second run() would work on the database already
 * open, and no step would be tested.
 */
#include "app/database/connection/native.h"
#include "app/database/inventory_app_database.h"
#include "fixtures/await.h"
#include "fixtures/raw_file.h"
#include "fixtures/temp_app_folder.h"

#include <gtest/gtest.h>

namespace {

// The application takes this key from TARN_DB_KEY and RawFile takes it as an argument; both must
// get the same one to read the same encrypted file.
const QString migrationKey = QStringLiteral("Mig4ration12");

// Turns a current file back into what version `version` held: version 1 had no clients, no
// document client and no specification order; the index came with version 4, what a status row
// changed with version 6. No older file knew which status rows it made, nor which give-backs it
// took back.
void downgrade(sql::Connection& c, int version)
{
    // These drops have no IF EXISTS, so they also need the current file to hold the tables:
    // renaming one in the application makes this helper fail until it is renamed here too.
    c.executeScript(QStringLiteral("DROP TABLE status_rows_made_here;"));
    c.executeScript(QStringLiteral("DROP TABLE status_rows_told;"));
    c.executeScript(QStringLiteral("DROP TABLE taken_give_backs;"));
    c.executeScript(QStringLiteral("DROP INDEX status_consumption_parent;"));
    // Dropped whatever `version` is, so the helper suits versions 1 to 5 only. A version-6 file
    // already had this column, which is why its test below changes the stamp and does not call
    // downgrade().
    c.executeScript(QStringLiteral("ALTER TABLE inventory_status_info DROP COLUMN made_change;"));
    // The conditions add up towards older versions: 4 and 5 skip all three blocks, 3 loses the
    // index, 2 also the specification order, and 1 also the clients.
    if (version < 4)
        c.executeScript(QStringLiteral("DROP INDEX status_date;"));
    if (version < 3)
        c.executeScript(QStringLiteral("ALTER TABLE batch_specification_info DROP COLUMN \"order\";"));
    if (version < 2) {
        c.executeScript(QStringLiteral("DROP TABLE client_info;"));
        c.executeScript(QStringLiteral("ALTER TABLE inventory_doc_info DROP COLUMN client_id;"));
    }
    // The stamp decides which steps the next open runs. Left at the current version, the reduced
    // shape would be taken for a finished file.
    c.setUserVersion(version);
}

// One row in each table a version-1 file has, written as that version's columns allow.
void fillVersion1Rows(sql::Connection& c)
{
    // Call this after downgrade(): most inserts name no columns, so the number of values must
    // match the reduced tables. The document and the batch specification do name theirs, because
    // from versions 2 and 3 on those tables have a further column (client_id, "order") that must
    // stay NULL here. The status row fits each version because made_change is always dropped.
    c.executeScript(QStringLiteral(
        "INSERT INTO category_info VALUES ('cat', 'Metals', 0, 0);"
        "INSERT INTO product_info VALUES ('prd', 'Rod', 'P_001', NULL, 1, 0, 1, 4, 0, 1700000000, NULL, 'cat');"
        "INSERT INTO preference_info VALUES ('lastDocNumber', 'DOC_007', NULL, 1);"
        "INSERT INTO specification_info VALUES ('spc', 'Grade', 'A', 0, 'prd');"
        "INSERT INTO image_info VALUES ('img', x'0102', NULL, 1, 'prd');"
        "INSERT INTO inventory_doc_info (id, inventory_date, type, dc_no, action) VALUES ('doc', 1700000000, 0, 'DC1', "
        "0);"
        "INSERT INTO inventory_info VALUES ('inv', 'B1', 0, 'prd', 'doc');"
        "INSERT INTO batch_specificationschema_info VALUES ('sch', 'Heat', '[]', 1, 0, 0, 0);"
        "INSERT INTO batch_specification_info (id, value, action, selected, inventory_id, schema_id)"
        " VALUES ('bsp', 'H42', 0, 1, 'inv', 'sch');"
        "INSERT INTO inventory_status_info VALUES ('sts', '[15,15]', 0, '[1.0,2.5]', 0, '', 1700000000, 1, 'inv', "
        "'sts');"
        "INSERT INTO product_schema_info VALUES ('bom', 2.5, 0, 0, 'prd', 'prd');"));
}

} // namespace

// The parameter is the version the file is taken back to before it is opened again.
class Migration : public ::testing::TestWithParam<int> {};

TEST_P(Migration, AnOlderFileOpensAsVersion7WithEveryRowKept)
{
    const int version = GetParam();
    TempAppFolder folder;
    // Set before the first instance() call, which needs the key to create the file.
    qputenv("TARN_DB_KEY", migrationKey.toUtf8());
    // A current file, made by the application, then taken back to the old version's shape.
    await(InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.userVersion(); }));
    InventoryAppDatabase::resetInstance();
    {
        // The inner block ends this raw connection before the application opens the file again.
        RawFile file(databaseFile(), migrationKey);
        downgrade(*file, version);
        fillVersion1Rows(*file);
        // client_info does not exist in a version-1 file. The row count near the end of the test
        // makes the same distinction: 0 clients after version 1, otherwise 1.
        if (version > 1)
            file->executeScript(
                QStringLiteral("INSERT INTO client_info (id, name, type, action) VALUES ('cli', 'Acme', 0, 0);"));
    }

    const int opened = await(InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.userVersion(); }));
    EXPECT_EQ(opened, 7);
    InventoryAppDatabase::resetInstance();

    RawFile file(databaseFile(), migrationKey);
    // Each bookkeeping table is taken off the list by name, so a missing one is reported by
    // itself. What remains must be 12: the eleven tables filled by fillVersion1Rows() plus
    // client_info.
    QStringList tables = file.tables();
    EXPECT_TRUE(tables.removeOne(QStringLiteral("server_seen"))) << "the sync's bookkeeping, made at every open";
    EXPECT_TRUE(tables.removeOne(QStringLiteral("server_sent"))) << "also the sync's bookkeeping";
    EXPECT_TRUE(tables.removeOne(QStringLiteral("pull_retry"))) << "also the sync's bookkeeping";
    EXPECT_TRUE(tables.removeOne(QStringLiteral("kept_deletions"))) << "also the sync's bookkeeping";
    EXPECT_TRUE(tables.removeOne(QStringLiteral("states_before_deletion"))) << "also the sync's bookkeeping";
    EXPECT_TRUE(tables.removeOne(QStringLiteral("preference_seen"))) << "also the sync's bookkeeping";
    EXPECT_TRUE(tables.removeOne(QStringLiteral("status_rows_made_here"))) << "also made at every open";
    EXPECT_TRUE(tables.removeOne(QStringLiteral("status_rows_told"))) << "also made at every open";
    EXPECT_TRUE(tables.removeOne(QStringLiteral("taken_give_backs"))) << "also made at every open";
    EXPECT_EQ(tables.size(), 12);
    EXPECT_EQ(file->queryValue(QStringLiteral("SELECT id FROM status_rows_made_here")).toString(),
              QStringLiteral("sts"))
        << "a status row waiting for its create was made on this device";
    // A server row's rowid is its millisecond shifted left by 16 bits, about 1.2e17 for a date in
    // 2026, while 2^59 is about 5.8e17. A row above that limit therefore sorts behind the pulled
    // ones.
    EXPECT_GT(file->queryValue(QStringLiteral("SELECT rowid FROM inventory_status_info")).toLongLong(), qint64(1) << 59)
        << "and stands after every row a pull will bring";
    EXPECT_TRUE(file.columns(QStringLiteral("inventory_doc_info")).endsWith(QStringLiteral("client_id TEXT")));
    EXPECT_TRUE(file.columns(QStringLiteral("batch_specification_info")).contains(QStringLiteral("order INTEGER")));
    EXPECT_EQ(file->queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'status_date'")).toInt(),
              1);
    EXPECT_EQ(
        file->queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'batch_product'")).toInt(), 1)
        << "the stock register's index of batches by product, made at every open";
    for (const char* table : {"category_info", "product_info", "preference_info", "specification_info", "image_info",
                              "inventory_doc_info", "inventory_info", "batch_specificationschema_info",
                              "batch_specification_info", "inventory_status_info", "product_schema_info"}) {
        EXPECT_EQ(file->queryValue(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(QLatin1String(table))).toInt(), 1)
            << table;
    }
    EXPECT_EQ(file->queryValue(QStringLiteral("SELECT count(*) FROM client_info")).toInt(), version == 1 ? 0 : 1);
    EXPECT_EQ(file->queryValue(QStringLiteral("SELECT unit_value FROM inventory_status_info")).toString(),
              QStringLiteral("[1.0,2.5]"));
    // A NULL column also reads as an empty string here, so this accepts either.
    EXPECT_EQ(file->queryValue(QStringLiteral("SELECT made_change FROM inventory_status_info")).toString(), QString())
        << "a row of an older file stands for itself";
    // NULL gives an invalid QVariant, whereas a stored 0 would be valid and would count as a
    // place.
    EXPECT_FALSE(file->queryValue(QStringLiteral("SELECT \"order\" FROM batch_specification_info")).isValid())
        << "rows of an older file get no place in the order";
}

// Version 6 is left out because downgrade() cannot produce it; it has its own test below.
INSTANTIATE_TEST_SUITE_P(FromEachOlderVersion, Migration, ::testing::Values(1, 2, 3, 4, 5));

// The missing index is the probe: the step that creates status_date would bring it back if it ran
// on a file stamped 8, and the stamp itself must stay 8.
TEST(Migration, AFileStampedNewerRunsNoStep)
{
    TempAppFolder folder;
    qputenv("TARN_DB_KEY", migrationKey.toUtf8());
    await(InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.userVersion(); }));
    InventoryAppDatabase::resetInstance();
    {
        RawFile file(databaseFile(), migrationKey);
        file->executeScript(QStringLiteral("DROP INDEX status_date;"));
        file->setUserVersion(8);
    }
    EXPECT_EQ(await(InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.userVersion(); })), 8);
    InventoryAppDatabase::resetInstance();
    RawFile file(databaseFile(), migrationKey);
    EXPECT_EQ(file->queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'status_date'")).toInt(),
              0);
}

// A version-6 file placed status rows of one millisecond by the first three letters of their ids,
// then as they arrived: it opens with them by their whole ids, rows of other milliseconds and
// rows waiting for their create where they were.
TEST(Migration, AVersion6FileOrdersRowsOfOneMillisecondByTheirWholeIds)
{
    TempAppFolder folder;
    qputenv("TARN_DB_KEY", migrationKey.toUtf8());
    await(InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.userVersion(); }));
    InventoryAppDatabase::resetInstance();
    // The low 16 bits are free for rows of the same millisecond, so up to 65536 of them can stand
    // in order before the next millisecond begins.
    const qint64 millisecond = qint64(1'772'359'200'123) << 16;
    {
        RawFile file(databaseFile(), migrationKey);
        // Two colleagues' moves of one piece in one millisecond, the later id stored first.
        file->executeScript(QStringLiteral(
            "INSERT INTO inventory_status_info (rowid, id, states_map, action, unit_value, used, note, date, unit, "
            "inventory_id, parent_status_id) VALUES "
            "(%1, 'abc000000000000', '[4]', 0, '[1.0]', 0, '', 1700000000, 1, 'b1', 'abc000000000000'), "
            "(%2, 'abcz00000000000', '[6]', 0, '[1.0]', 0, '', 1700000000, 1, 'b1', 'abcz00000000000'), "
            "(%3, 'abca00000000000', '[7]', 0, '[1.0]', 0, '', 1700000000, 1, 'b1', 'abca00000000000'), "
            "(%4, 'abcmine00000000', '[8]', 1, '[1.0]', 0, '', 1700000000, 1, 'b1', 'abcmine00000000');")
                                .arg(millisecond - (qint64(1) << 16))
                                .arg(millisecond + 5)
                                .arg(millisecond + 6)
                                .arg(qint64(1) << 60));
        // Only the stamp goes back, which is enough to make the open run the step from 6 to 7.
        file->setUserVersion(6);
    }
    EXPECT_EQ(await(InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.userVersion(); })), 7);
    InventoryAppDatabase::resetInstance();
    RawFile file(databaseFile(), migrationKey);
    QStringList order;
    for (const sql::SqlRow& row : file->query(QStringLiteral("SELECT id FROM inventory_status_info ORDER BY rowid")))
        order << row.value(0).toString();
    // By id alone 'abcmine' would come before 'abcz'. It stays last because it waits for its
    // create and keeps its high rowid.
    EXPECT_EQ(order, (QStringList{QStringLiteral("abc000000000000"), QStringLiteral("abca00000000000"),
                                  QStringLiteral("abcz00000000000"), QStringLiteral("abcmine00000000")}));
    // The places within the millisecond are given out afresh from zero: 'abca' moves from offset 6
    // to offset 0, ahead of 'abcz', which had offset 5.
    EXPECT_EQ(file->queryValue(QStringLiteral("SELECT rowid FROM inventory_status_info WHERE id = 'abca00000000000'"))
                  .toLongLong(),
              millisecond);
    EXPECT_EQ(file->queryValue(QStringLiteral("SELECT rowid FROM inventory_status_info WHERE id = 'abcmine00000000'"))
                  .toLongLong(),
              qint64(1) << 60);
}
