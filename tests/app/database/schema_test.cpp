/*
 * Checks the database file itself, from outside the code that made it. The first test lets the app
 * create a file in an empty folder, drops the app's instance, and opens the file again through
 * RawFile, first without the key and then with it, to compare version, columns, table order,
 * constraints and index with lists written by hand. The second closes and reopens the database
 * through the app and expects its row to be there. A change to a table declaration has to be
 * matched in the lists here.
 */
#include "app/database/inventory_app_database.h"
#include "fixtures/await.h"
#include "fixtures/raw_file.h"
#include "fixtures/temp_app_folder.h"
#include "app/database/connection/native.h"
#include "app/database/schema/tables.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// Serves twice: as the environment value the app opens with and as the key RawFile is given. The
// two must agree or the keyed read fails.
const QString schemaKey = QStringLiteral("Abc123def456");

// The tables as the file must hold them, written out independently of the declarations.
const QList<QPair<QString, QStringList>> expectedSchema{
    {"category_info",
     {"id TEXT NOT NULL PK", "name TEXT NOT NULL", "product_type INTEGER NOT NULL", "action INTEGER NOT NULL"}},
    {"product_info",
     {"id TEXT NOT NULL PK", "name TEXT NOT NULL", "code TEXT NOT NULL", "description TEXT", "enabled INTEGER NOT NULL",
      "type INTEGER NOT NULL", "pkg_multiplier INTEGER NOT NULL", "base_unit INTEGER NOT NULL",
      "action INTEGER NOT NULL", "product_date INTEGER NOT NULL", "extras TEXT", "category_id TEXT"}},
    {"preference_info", {"key TEXT NOT NULL PK", "value TEXT", "id TEXT", "action INTEGER NOT NULL"}},
    {"specification_info",
     {"id TEXT NOT NULL PK", "field TEXT NOT NULL", "value TEXT NOT NULL", "action INTEGER NOT NULL",
      "product_id TEXT NOT NULL"}},
    {"image_info",
     {"id TEXT NOT NULL PK", "image_blob BLOB", "image_url TEXT", "action INTEGER NOT NULL",
      "product_id TEXT NOT NULL"}},
    {"client_info",
     {"id TEXT NOT NULL PK", "name TEXT NOT NULL", "type INTEGER NOT NULL", "action INTEGER NOT NULL", "addr1 TEXT",
      "addr2 TEXT", "city TEXT", "state TEXT", "pin TEXT", "phone TEXT", "email TEXT", "gstin TEXT"}},
    {"inventory_doc_info",
     {"id TEXT NOT NULL PK", "inventory_date INTEGER NOT NULL", "type INTEGER NOT NULL", "dc_no TEXT NOT NULL",
      "invoice_no TEXT", "po_no TEXT", "details TEXT", "extras TEXT", "action INTEGER NOT NULL", "client_id TEXT"}},
    {"inventory_info",
     {"id TEXT NOT NULL PK", "batch_no TEXT NOT NULL", "action INTEGER NOT NULL", "product_id TEXT NOT NULL",
      "inventory_doc_id TEXT NOT NULL"}},
    {"batch_specificationschema_info",
     {"id TEXT NOT NULL PK", "name TEXT NOT NULL", "option TEXT NOT NULL", "type INTEGER NOT NULL",
      "action INTEGER NOT NULL", "product_type INTEGER NOT NULL", "isdefualt INTEGER NOT NULL"}},
    {"batch_specification_info",
     {"id TEXT NOT NULL PK", "value TEXT NOT NULL", "action INTEGER NOT NULL", "selected INTEGER NOT NULL",
      "order INTEGER", "inventory_id TEXT NOT NULL", "schema_id TEXT NOT NULL"}},
    {"inventory_status_info",
     {"id TEXT NOT NULL PK", "states_map TEXT NOT NULL", "unit INTEGER NOT NULL", "unit_value TEXT NOT NULL",
      "used REAL NOT NULL", "note TEXT NOT NULL", "date INTEGER NOT NULL", "action INTEGER NOT NULL",
      "inventory_id TEXT NOT NULL", "parent_status_id TEXT NOT NULL", "made_change TEXT NOT NULL"}},
    {"product_schema_info",
     {"id TEXT NOT NULL PK", "quantity REAL NOT NULL", "unit INTEGER NOT NULL", "action INTEGER NOT NULL",
      "sale_product TEXT NOT NULL", "purchase_product TEXT NOT NULL"}},
};

// Column clauses that must stand in the CREATE TABLE text.
const QList<QPair<QString, QString>> expectedConstraints{
    {"product_info", R"("code" TEXT NOT NULL UNIQUE)"},
    {"product_info", R"("enabled" INTEGER NOT NULL CHECK ("enabled" IN (0, 1)))"},
    {"product_info", R"("category_id" TEXT NULL REFERENCES category_info (id))"},
    {"preference_info", R"("action" INTEGER NOT NULL DEFAULT 0)"},
    {"specification_info", R"("product_id" TEXT NOT NULL REFERENCES product_info (id))"},
    {"image_info", R"("product_id" TEXT NOT NULL REFERENCES product_info (id))"},
    {"inventory_doc_info", R"("client_id" TEXT NULL REFERENCES client_info (id))"},
    {"inventory_info", R"("batch_no" TEXT NOT NULL UNIQUE)"},
    {"inventory_info", R"("inventory_doc_id" TEXT NOT NULL REFERENCES inventory_doc_info (id))"},
    {"batch_specificationschema_info", R"("isdefualt" INTEGER NOT NULL CHECK ("isdefualt" IN (0, 1)))"},
    {"batch_specification_info", R"("selected" INTEGER NOT NULL CHECK ("selected" IN (0, 1)))"},
    {"batch_specification_info", R"("schema_id" TEXT NOT NULL REFERENCES batch_specificationschema_info (id))"},
    {"inventory_status_info", R"("inventory_id" TEXT NOT NULL REFERENCES inventory_info (id))"},
    {"product_schema_info", R"("purchase_product" TEXT NOT NULL REFERENCES product_info (id))"},
};

// The version it reads is thrown away. Running any work makes the app open, and if need be create,
// its file, and await holds the test until that is done.
void openAppDatabase()
{
    await(InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.userVersion(); }));
}

} // namespace

TEST(Schema, ANewFolderGetsAnEncryptedVersion7FileWithEveryTable)
{
    TempAppFolder folder;
    // Set before the database is first used, because the file is created with the key found then.
    qputenv("TARN_DB_KEY", schemaKey.toUtf8());
    openAppDatabase();
    // The app lets go of the file before the test opens it by other means.
    InventoryAppDatabase::resetInstance();

    const QString path = databaseFile();
    // Fatal, since the checks that follow all need the file.
    ASSERT_TRUE(QFile::exists(path));
    // Makes sure the test worked in the temporary folder and not in a user's own data.
    EXPECT_TRUE(path.startsWith(folder.path()));

    // Without the key the file is no database at all to plain SQLite.
    {
        // Built outside the try, so opening has to succeed: SQLite reads the file's header with
        // the first statement, and that is where the wrong format shows. The braces end this
        // handle before the keyed one is made.
        RawFile plain(path);
        try {
            plain->queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            FAIL() << "an unkeyed read must fail";
        } catch (const sql::SqlError& error) {
            // Just the start is compared, which leaves room for details after SQLite's own
            // message.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("file is not a database")))
                << error.message().toStdString();
        }
    }

    RawFile keyed(path, schemaKey);
    EXPECT_EQ(keyed->userVersion(), 7);
    QStringList expectedTables;
    // One pass does two jobs: it compares the columns of each table and gathers the table names,
    // in the order of the list, for the comparison further down.
    for (const auto& [table, columns] : expectedSchema) {
        expectedTables << table;
        // Each column is one string of name, type, NOT NULL and PK, such as "id TEXT NOT NULL PK",
        // so a change in order, type or nullability shows.
        EXPECT_EQ(keyed.columns(table), columns) << table.toStdString();
    }
    // Then the sync's bookkeeping of the server copies seen and sent, of the records to pull again,
    // of the shared preferences last seen, of the records kept against a colleague's deletion, of
    // the states rows held before this device deleted them, of the status rows made here, of the
    // conflicts told and of the give-backs of kept productions taken back, made at every open.
    expectedTables << QStringLiteral("server_seen") << QStringLiteral("server_sent") << QStringLiteral("pull_retry")
                   << QStringLiteral("preference_seen") << QStringLiteral("kept_deletions")
                   << QStringLiteral("states_before_deletion") << QStringLiteral("status_rows_made_here")
                   << QStringLiteral("status_rows_told") << QStringLiteral("taken_give_backs");
    // Lists are compared element by element, so the twelve tables of the schema must come first
    // and the nine bookkeeping tables after them. A new table has to be added at the place where
    // it is created.
    EXPECT_EQ(keyed.tables(), expectedTables) << "the tables are created in schema order";

    // UNIQUE, CHECK, DEFAULT and REFERENCES do not appear in the column strings, so they are
    // looked for in the statement SQLite keeps in sqlite_master. It keeps the text as written, so
    // spacing and quotes count.
    for (const auto& [table, clause] : expectedConstraints) {
        const QString ddl =
            keyed->queryValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {table}).toString();
        EXPECT_TRUE(ddl.contains(clause)) << ddl.toStdString() << "\n lacks " << clause.toStdString();
    }
    // The whole statement is compared, so the column that is indexed is checked along with the
    // name.
    EXPECT_EQ(
        keyed->queryValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = 'status_date'"))
            .toString(),
        QStringLiteral("CREATE INDEX status_date ON inventory_status_info (date)"));
}

TEST(Schema, ReopeningAVersion7FileKeepsItsRows)
{
    TempAppFolder folder;
    qputenv("TARN_DB_KEY", schemaKey.toUtf8());
    await(InventoryAppDatabase::instance().run([](sql::Connection& c) {
        c.insert(category_info{"c1", "Steel", 0, 1});
    }));
    // Without this the read below would use the instance that wrote the row and prove nothing
    // about the file.
    InventoryAppDatabase::resetInstance();

    const auto rows =
        await(InventoryAppDatabase::instance().run([](sql::Connection& c) { return c.select<category_info>(); }));
    // Fatal, because first() may not be called on an empty list.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first(), (category_info{"c1", "Steel", 0, 1}));
}
