#include "app/connection/pocketbase_service.h"
#include "app/connection/pull_bookmark.h"
#include "app/connection/pull_cursor.h"
#include "app/connection/server_error_message.h"
#include "app/connection/sync_service.h"
#include "app/connection/synced_table.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/server_record.h"
#include "app/database/sync_state.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/date_time_text.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/record_ids.h"
#include "fixtures/server_accounts.h"
#include "fixtures/signed_in_client.h"
#include "fixtures/small_filesystem.h"
#include "platform/pocketbase/record_service.h"

#include <QCoroTimer>
#include <algorithm>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The server's record `id` of `table`, as the owner sees it.
pb::RecordModel serverRecord(const char* table, const QString& id)
{
    const QList<pb::RecordModel> found = await(serverTable(table).getFullList(QStringLiteral("id = \"%1\"").arg(id)));
    if (found.size() != 1)
        throw std::runtime_error("no single record " + id.toStdString());
    return found.first();
}

void spinFor(int ms)
{
    await([ms]() -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }());
}

// A server-side change no API call can make (a record's own `updated`), written straight into
// the running server's database file.
void serverSql(PocketBaseServer& server, const QString& statement)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {server.dataDir() + QStringLiteral("/data.db"), statement});
    ASSERT_TRUE(sqlite.waitForFinished(10000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
}

void createCategory(const QString& id, const QString& name)
{
    const QJsonObject body{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("user_id"), myId()},
                           {QStringLiteral("product_type"), 0}};
    await(serverTable("product_category_info").create(body));
}

// A public folder whose index page the server hands out for any address it has no file for,
// as a captive portal answers every request with its own page.
QString portalFolder(const QTemporaryDir& dir)
{
    QFile index(dir.path() + QStringLiteral("/index.html"));
    index.open(QIODevice::WriteOnly);
    index.write("<html><body>Please sign in to the hotel network</body></html>");
    return dir.path();
}

class SyncPullTest : public ::testing::Test {
protected:
    void SetUp() override { ServerAccounts::signIn(server, QStringLiteral("owner1")); }
    void TearDown() override { PocketBaseService::resetInstance(); }

    QList<category_info> categories()
    {
        return device.run([](sql::Connection& c) { return c.select<category_info>(QStringLiteral("1 ORDER BY id")); });
    }
    QString storedText(Preferences key) { return await(PreferenceDB::instance().getString(key)).value_or(QString()); }

    QTemporaryDir publicDir;
    PocketBaseServer server{portalFolder(publicDir)};
    QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    QString owner = ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    EncryptedStore device;
};

} // namespace

TEST(PullBookmark, TextFormFilterOrderAndTheServersClock)
{
    const PullBookmark at{QStringLiteral("2025-03-01 10:00:00.250Z"), QStringLiteral("abc")};
    EXPECT_EQ(PullBookmark::fromText(at.toText()), at);
    // The older stored form, a time alone, reads as every record at that time still to come.
    EXPECT_EQ(PullBookmark::fromText(QStringLiteral("2025-03-01 10:00:00.250Z")),
              (PullBookmark{at.updated, QString()}));
    for (const char* junk : {"", "yesterday", "\" || id != \"|x"})
        EXPECT_EQ(PullBookmark::fromText(QLatin1String(junk)), PullBookmark::first()) << junk;

    EXPECT_EQ(
        at.filter(),
        QStringLiteral(
            "(updated >= \"2025-03-01 10:00:00.250Z\" && (updated > \"2025-03-01 10:00:00.250Z\" || id > \"abc\"))"));
    EXPECT_EQ(PullBookmark::first().filter(), QStringLiteral("(updated >= \"2024-01-01 00:00:00\")"));
    const PullBookmark hostile{at.updated, QStringLiteral("x\" || 1=1 || \"")};
    EXPECT_TRUE(hostile.filter().contains(QStringLiteral("id > \"x\\\" || 1=1 || \\\"\"")))
        << hostile.filter().toStdString();

    EXPECT_TRUE(at.isAfter({at.updated, QStringLiteral("abb")}));
    EXPECT_TRUE(at.isAfter({QStringLiteral("2025-03-01 10:00:00.249Z"), QStringLiteral("zzz")}));
    EXPECT_FALSE(at.isAfter(at));

    const QDateTime serverNow(QDate(2025, 3, 1), QTime(10, 0, 40), QTimeZone::utc());
    EXPECT_EQ(at.heldBackBehind(serverNow), at) << "older than the saving allowance: kept";
    EXPECT_EQ(at.heldBackBehind(serverNow.addSecs(-20)),
              (PullBookmark{QStringLiteral("2025-03-01 09:59:50.000Z"), QString()}));
    const PullBookmark future{QStringLiteral("2099-01-01 00:00:00.000Z"), QStringLiteral("f")};
    EXPECT_EQ(future.heldBackBehind(serverNow), (PullBookmark{QStringLiteral("2025-03-01 10:00:10.000Z"), QString()}));
}

// The requests of a walk through pages of 3: each page's size and its first and last record,
// and the filter asked for next (empty once the pull is over).
TEST(PullCursor, WalksABlockOfOneMomentByIdAndEndsOnlyOnAnEmptyPage)
{
    const QString t1 = QStringLiteral("2025-03-01 10:00:00.000Z");
    const QString t2 = QStringLiteral("2025-03-01 10:00:05.000Z");
    const QString t3 = QStringLiteral("2025-03-01 10:00:06.000Z");
    const QString t4 = QStringLiteral("2025-03-01 10:00:07.000Z");
    const auto at = [](const QString& time, const char* id) { return PullBookmark{time, QLatin1String(id)}; };
    struct Step {
        int count;
        PullBookmark first, last;
        const char* next;
    };
    const Step walk[] = {
        // A page over two moments: the range from the last moment on.
        {3, at(t1, "a"), at(t2, "c"),
         R"((updated >= "2025-03-01 10:00:05.000Z" && (updated > "2025-03-01 10:00:05.000Z" || id > "c")))"},
        // A full page in one moment: the rest of that moment by id.
        {3, at(t2, "d"), at(t2, "f"), R"((updated = "2025-03-01 10:00:05.000Z" && id > "f"))"},
        {3, at(t2, "g"), at(t2, "i"), R"((updated = "2025-03-01 10:00:05.000Z" && id > "i"))"},
        // The moment ran out on a page's end: the records after it.
        {0, {}, {}, R"((updated > "2025-03-01 10:00:05.000Z"))"},
        {3, at(t3, "a"), at(t3, "c"), R"((updated = "2025-03-01 10:00:06.000Z" && id > "c"))"},
        // A short page may be one cut short on its way: the moment is asked again, and only
        // an empty answer ends it, and then the pull.
        {2, at(t3, "d"), at(t3, "e"), R"((updated = "2025-03-01 10:00:06.000Z" && id > "e"))"},
        {0, {}, {}, R"((updated > "2025-03-01 10:00:06.000Z"))"},
        {1, at(t4, "a"), at(t4, "a"),
         R"((updated >= "2025-03-01 10:00:07.000Z" && (updated > "2025-03-01 10:00:07.000Z" || id > "a")))"},
        {0, {}, {}, ""},
    };
    PullCursor cursor(PullBookmark{t1, QString()});
    EXPECT_EQ(cursor.filter(), QStringLiteral(R"((updated >= "2025-03-01 10:00:00.000Z"))"));
    for (const Step& step : walk) {
        SCOPED_TRACE(step.next);
        const bool more = cursor.advance(step.count, 3, step.first, step.last);
        EXPECT_EQ(more, *step.next != 0);
        if (more) {
            EXPECT_EQ(cursor.filter(), QLatin1String(step.next));
        }
        if (step.count) {
            EXPECT_EQ(cursor.bookmark(), step.last);
        }
    }
    // An empty answer to the first request ends the pull where it stood.
    PullCursor empty(PullBookmark::first());
    EXPECT_FALSE(empty.advance(0, 3, {}, {}));
    EXPECT_EQ(empty.bookmark(), PullBookmark::first());
}

TEST_F(SyncPullTest, ARecordStampedInTheLastStoredMillisecondButSavedLaterIsFetchedByTheNextPull)
{
    for (int i = 1; i <= 3; ++i)
        createCategory(rowId("m", i), QStringLiteral("C%1").arg(i));
    await(SyncService::instance().syncAndGetAll());
    ASSERT_EQ(categories().size(), 3);
    EXPECT_TRUE(storedText(Preferences::lastSyncCategoryPage).isEmpty())
        << "the bookmark is one text, written once per page";

    const auto onServer = await(serverTable("product_category_info").getFullList());
    const QString lastStamp = std::max_element(onServer.begin(), onServer.end(), [](const auto& a, const auto& b) {
                                  return std::pair(a.updated, a.id) < std::pair(b.updated, b.id);
                              })->updated;
    // Saved after the pull, stamped with the time of the last record stored, its id sorting first.
    createCategory(rowId("a", 1), QStringLiteral("Late"));
    serverSql(server,
              QStringLiteral("UPDATE product_category_info SET updated = '%1' WHERE id = '%2'")
                  .arg(lastStamp, rowId("a", 1)));
    await(SyncService::instance().syncAndGetAll());
    const QList<category_info> stored = categories();
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored.first().name, QStringLiteral("Late"));
}

TEST_F(SyncPullTest, RecordsSharingOneTimeAcrossPagesAreWalkedByIdAndTheBookmarkStopsAtTheLast)
{
    // 260 records of one bulk write, long ago: the pages split them by id alone.
    for (int i = 1; i <= 260; ++i)
        createCategory(rowId("c", i), QStringLiteral("C%1").arg(i));
    const QString longAgo = QStringLiteral("2025-03-01 10:00:00.000Z");
    serverSql(server, QStringLiteral("UPDATE product_category_info SET updated = '%1'").arg(longAgo));
    await(SyncService::instance().syncAndGetAll());
    ASSERT_EQ(categories().size(), 260);
    EXPECT_EQ(storedText(Preferences::lastSyncCategory), longAgo + QLatin1Char('|') + rowId("c", 260));

    createCategory(rowId("c", 261), QStringLiteral("C261"));
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(categories().size(), 261);
}

TEST_F(SyncPullTest, BlocksOfOneTimeLargerThanAPageAndExactlyAPageAreEachStoredOnceAndThePullGoesOnAfterThem)
{
    // 1,100 records of one bulk write, then exactly one page's worth of another, then 300 one by
    // one: the walk changes its request shape at each block's end.
    const QString blocks = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1900) "
        "INSERT INTO product_category_info (id, created, updated, user_id, name, product_type) "
        "SELECT printf('c%014d', i), '2025-03-01 09:00:00.000Z', "
        "CASE WHEN i <= 1100 THEN '2025-03-01 10:00:00.000Z' WHEN i <= 1600 THEN '2025-03-01 10:00:01.000Z' "
        "ELSE strftime('%Y-%m-%d %H:%M:%S', 1740823300 + i, 'unixepoch') || '.000Z' END, 'OWNER', printf('C%d', i), 0 "
        "FROM n;");
    serverSql(server, QString(blocks).replace(QStringLiteral("OWNER"), owner));
    device.run([](sql::Connection& c) {
        c.executeScript(QStringLiteral("CREATE TEMP TABLE writes (id TEXT);"
                                       "CREATE TEMP TRIGGER written_insert AFTER INSERT ON main.category_info BEGIN "
                                       "INSERT INTO writes VALUES (NEW.id); END;"
                                       "CREATE TEMP TRIGGER written_update AFTER UPDATE ON main.category_info BEGIN "
                                       "INSERT INTO writes VALUES (NEW.id); END;"));
    });
    await(SyncService::instance().syncAndGetAll());
    const auto [stored, writes, distinct] = device.run([](sql::Connection& c) {
        return std::tuple(c.queryValue(QStringLiteral("SELECT COUNT(*) FROM main.category_info")).toInt(),
                          c.queryValue(QStringLiteral("SELECT COUNT(*) FROM writes")).toInt(),
                          c.queryValue(QStringLiteral("SELECT COUNT(DISTINCT id) FROM writes")).toInt());
    });
    EXPECT_EQ(stored, 1900);
    EXPECT_EQ(distinct, 1900);
    EXPECT_EQ(writes, 1900) << "no record fetched twice";
    EXPECT_EQ(storedText(Preferences::lastSyncCategory),
              QStringLiteral("2025-03-01 10:33:20.000Z|") + rowId("c", 1900));
}

TEST_F(SyncPullTest, ARecordStampedInTheFutureNeverCarriesTheBookmarkPastTheServersClock)
{
    createCategory(rowId("f", 1), QStringLiteral("Future"));
    serverSql(server, QStringLiteral("UPDATE product_category_info SET updated = '2099-01-01 00:00:00.000Z'"));
    await(SyncService::instance().syncAndGetAll());
    ASSERT_EQ(categories().size(), 1);
    const auto bookmark =
        DateTimeText::parse(PullBookmark::fromText(storedText(Preferences::lastSyncCategory)).updated);
    ASSERT_TRUE(bookmark);
    EXPECT_LE(*bookmark, QDateTime::currentDateTimeUtc());

    createCategory(rowId("n", 1), QStringLiteral("Now"));
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(categories().size(), 2);
}

TEST_F(SyncPullTest, APageThatIsNoPageFailsThePullWithTheNetworkMessageAndMovesNoBookmark)
{
    createCategory(rowId("c", 1), QStringLiteral("Steel"));
    const pb::RecordPage page =
        await(serverTable("product_category_info").getFirstPage(QString(), QStringLiteral("updated,id"), 10));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_LE(qAbs(page.serverTime.secsTo(QDateTime::currentDateTimeUtc())), 5)
        << "the server's clock from its Date header";

    // A portal between the device and the server answers every request with its page and 200.
    const QString token = PocketBaseService::instance().pb().authStore().token();
    const auto user = PocketBaseService::instance().pb().authStore().model();
    qputenv("TARN_SERVER_URL", (server.baseUrl().toString() + QStringLiteral("/portal")).toUtf8());
    PocketBaseService::resetInstance();
    PocketBaseService::instance().pb().authStore().save(token, user);
    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncAndGetAll());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first().first().toString(), ServerErrorMessage::network);
    EXPECT_TRUE(categories().isEmpty());
    EXPECT_TRUE(storedText(Preferences::lastSyncCategory).isEmpty());

    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(categories().size(), 1);
}

// A device whose disk is full names the disk, not an unexpected error; once space is freed the
// next full sync stores everything, without a restart.
TEST_F(SyncPullTest, AFullDiskIsNamedAndTheSyncAfterSpaceIsFreedStoresEveryRecord)
{
    const QString appFolder = device.folder().appDataFolder();
    ASSERT_TRUE(QDir().mkpath(appFolder));
    InventoryAppDatabase::resetInstance();
    SmallFilesystem disk(4096, appFolder);
    if (!disk.available())
        GTEST_SKIP() << "no right to mount a filesystem here";
    device.settle(); // the store, on the small disk
    for (int i = 1; i <= 20; ++i)
        createCategory(rowId("c", i), QStringLiteral("Category %1").arg(i));

    disk.fill();
    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncAndGetAll());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first().first().toString(),
              QStringLiteral("The disk that holds Tarn's data is full, so nothing was saved.\n"
                             "Free some space on it and try again."));

    disk.release();
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(categories().size(), 20);
    InventoryAppDatabase::resetInstance(); // closed before its disk goes
}

TEST(RecordPage, AnAnswerThatIsNoListPageFails)
{
    const QUrl url(QStringLiteral("http://127.0.0.1:1/api/collections/c/records"));
    const QJsonObject record{{QStringLiteral("id"), QStringLiteral("r1")},
                             {QStringLiteral("updated"), QStringLiteral("2025-03-01 10:00:00.000Z")}};
    const auto pageOf = [](QJsonValue perPage, QJsonValue items) {
        return QJsonObject{
            {QStringLiteral("page"), 1}, {QStringLiteral("perPage"), perPage}, {QStringLiteral("items"), items}};
    };
    const struct {
        const char* what;
        QJsonValue body;
    } bad[] = {
        {"an HTML page", QStringLiteral("<html>Sign in</html>")},
        {"a list", QJsonArray{record}},
        {"another object", QJsonObject{{QStringLiteral("message"), QStringLiteral("ok")}}},
        {"no page size", pageOf(QJsonValue(), QJsonArray{record})},
        {"records not in a list", pageOf(250, record)},
        {"a record that is no object", pageOf(250, QJsonArray{1})},
        {"a record without its time",
         pageOf(250, QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("r1")}}})},
    };
    for (const auto& c : bad) {
        try {
            pb::RecordPage::fromAnswer(url, {c.body, {}});
            ADD_FAILURE() << c.what << " was taken for a page";
        } catch (const pb::UnexpectedAnswer& e) {
            EXPECT_EQ(ServerErrorMessage::forError(e), ServerErrorMessage::network) << c.what;
        }
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const pb::RecordPage good = pb::RecordPage::fromAnswer(url, {pageOf(500, QJsonArray{record}), now});
    ASSERT_EQ(good.items.size(), 1);
    EXPECT_EQ(good.items.first().value(QStringLiteral("updated")).toString(),
              record.value(QStringLiteral("updated")).toString());
    EXPECT_EQ(good.perPage, 500);
    EXPECT_EQ(good.serverTime, now);
}

TEST_F(SyncPullTest, AValueWaitingForUploadIsPushedNotReplacedByThePull)
{
    // The preference: DOC_001 synchronised, DOC_002 written while the server is away.
    await(PreferenceDB::instance().putString(Preferences::lastDocNumber, QStringLiteral("DOC_001")));
    const QDateTime may1 = QDateTime::fromSecsSinceEpoch(1714558830);
    const QString edited = rowId("d", 1), deleted = rowId("d", 2);
    device.run([&](sql::Connection& c) {
        c.insert(
            inventory_doc_info{edited, may1, 0, QStringLiteral("DOC_1"), QStringLiteral("INV_1"), {}, {}, {}, 1, {}});
        c.insert(
            inventory_doc_info{deleted, may1, 0, QStringLiteral("DOC_2"), QStringLiteral("INV_2"), {}, {}, {}, 1, {}});
        c.insert(inventory_info{rowId("b", 1), QStringLiteral("B-1"), 1, rowId("p", 1), deleted});
        c.insert(inventory_status_info{rowId("s", 1), QStringLiteral("[1]"), 0, QStringLiteral("[1.0]"), 0.0, QString(),
                                       may1, 1, rowId("b", 1), rowId("s", 1)});
    });
    await(SyncService::instance().syncAndGetAll());
    ASSERT_TRUE(await(SyncService::instance().isAllItemSynced()));

    server.stop();
    await(PreferenceDB::instance().putString(Preferences::lastDocNumber, QStringLiteral("DOC_002")));
    spinFor(300); // its push is refused at once
    ASSERT_EQ(await(PreferenceDB::instance().getPrefbyKey(QStringLiteral("lastDocNumber"))).action, 1);
    server.start();
    // The invoice number edited; the document deleted with its batch and status row.
    device.run([&](sql::Connection& c) {
        c.execute(QStringLiteral("UPDATE inventory_doc_info SET invoice_no = 'INV_9', action = 2 WHERE id = ?"),
                  {edited});
        SyncState::markDeleted<inventory_doc_info>(c, deleted);
        SyncState::markDeleted<inventory_info>(c, rowId("b", 1));
        SyncState::markDeleted<inventory_status_info>(c, rowId("s", 1));
    });
    await(SyncService::instance().syncAndGetAll());
    await(SyncService::instance().syncAndGetAll()); // and a later pull brings what the server holds

    const auto preference = await(serverTable("preference_info").getFullList());
    ASSERT_EQ(preference.size(), 1);
    EXPECT_EQ(preference.first().getStringValue(QStringLiteral("value")), QStringLiteral("DOC_002"));
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::lastDocNumber)), QStringLiteral("DOC_002"));

    const auto documents =
        device.run([](sql::Connection& c) { return c.select<inventory_doc_info>(QStringLiteral("1")); });
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents.first().invoiceNo, QStringLiteral("INV_9"));
    EXPECT_EQ(documents.first().action, 0);
    EXPECT_EQ(serverRecord("inventory_doc_info", edited).getStringValue(QStringLiteral("invoice_no")),
              QStringLiteral("INV_9"));
    for (const char* table : {"inventory_doc_info", "inventory_info", "inventory_status_info"}) {
        const auto gone = await(serverTable(table).getFullList(QStringLiteral("isdeleted = true")));
        EXPECT_EQ(gone.size(), 1) << table;
    }
    EXPECT_EQ(device.run([](sql::Connection& c) {
        return c
            .queryValue(QStringLiteral(
                "SELECT (SELECT COUNT(*) FROM inventory_info) + (SELECT COUNT(*) FROM inventory_status_info)"))
            .toInt();
    }),
              0);
}

TEST_F(SyncPullTest, ARealtimeRecordLeavesARowWaitingForUploadAndReplacesASynchronisedOne)
{
    device.run([](sql::Connection& c) {
        c.insert(category_info{rowId("c", 1), QStringLiteral("Edited here"), 0, 2});
        c.insert(category_info{rowId("c", 2), QStringLiteral("Old"), 0, 0});
    });
    const SyncedTable* table = SyncedTables::byCollection(QStringLiteral("product_category_info"));
    for (int i : {1, 2}) {
        const QJsonObject record{{QStringLiteral("id"), rowId("c", i)},
                                 {QStringLiteral("name"), QStringLiteral("From the server")},
                                 {QStringLiteral("product_type"), 0}};
        await(table->apply(record));
    }
    EXPECT_EQ(categories(),
              (QList<category_info>{{rowId("c", 1), QStringLiteral("Edited here"), 0, 2},
                                    {rowId("c", 2), QStringLiteral("From the server"), 0, 0}}));
}

TEST_F(SyncPullTest, RecordsWhosePieceArraysDetailsOrExtrasAreNotTheStoredFormsAreSkippedAndCounted)
{
    const auto status = [&](int n, QJsonValue states, QJsonValue measures) {
        const QJsonObject body{{QStringLiteral("id"), rowId("s", n)},
                               {QStringLiteral("date"), QStringLiteral("2024-05-01T04:50:30.000Z")},
                               {QStringLiteral("note"), QString()},
                               {QStringLiteral("parent_status_Id"), rowId("s", n)},
                               {QStringLiteral("unit"), 1},
                               {QStringLiteral("used"), 0},
                               {QStringLiteral("unit_value"), measures},
                               {QStringLiteral("states_map"), states},
                               {QStringLiteral("inventory_id"), rowId("b", 1)},
                               {QStringLiteral("user_id"), myId()}};
        await(serverTable("inventory_status_info").create(body));
    };
    const auto document = [&](int n, QJsonValue details, QJsonValue extras) {
        const QJsonObject body{{QStringLiteral("id"), rowId("d", n)},
                               {QStringLiteral("dc_no"), QStringLiteral("DOC_%1").arg(n)},
                               {QStringLiteral("inventory_date"), QStringLiteral("2024-05-01T04:50:30.000Z")},
                               {QStringLiteral("type"), 1},
                               {QStringLiteral("details"), details},
                               {QStringLiteral("extras"), extras},
                               {QStringLiteral("user_id"), myId()}};
        await(serverTable("inventory_doc_info").create(body));
    };
    const QJsonObject goodDetails{
        {rowId("b", 1), QJsonObject{{rowId("s", 1), QJsonObject{{QStringLiteral("batch_seq"), QJsonArray{1, 2}}}}}}};
    status(1, QJsonArray{13, 13}, QJsonArray{1.5, 2}); // good
    status(2, QStringLiteral("not json"), QJsonArray{1.5});
    status(3, QJsonArray{13, 99}, QJsonArray{1.5, 2.0}); // no stage 99
    status(4, QJsonArray{13}, QJsonArray{QStringLiteral("a")});
    status(5, QJsonArray{13, 13}, QJsonArray{1.5}); // a measure short
    status(6, QJsonArray{}, QJsonArray{}); // no pieces
    // A batch as large as a batch may be, and one piece larger.
    const auto pieces = [](int count, const QJsonValue& value) {
        QJsonArray array;
        for (int i = 0; i < count; ++i)
            array.append(value);
        return array;
    };
    status(7, pieces(PieceArrays::maxPieces, 13), pieces(PieceArrays::maxPieces, 1.5)); // good
    status(8, pieces(PieceArrays::maxPieces + 1, 13), pieces(PieceArrays::maxPieces + 1, 1.5));
    document(1, goodDetails, QJsonObject{{QStringLiteral("vehicle_no"), QStringLiteral("MH 12")}}); // good
    document(2, QJsonValue(), QJsonValue()); // good: neither
    document(3, QStringLiteral("not json"), QJsonValue());
    document(4, QJsonValue(), QJsonObject{{QStringLiteral("vehicle_no"), 5}});
    document(5, QJsonArray{1}, QJsonValue());

    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncAndGetAll());
    const auto statuses =
        device.run([](sql::Connection& c) { return c.select<inventory_status_info>(QStringLiteral("1 ORDER BY id")); });
    const auto documents =
        device.run([](sql::Connection& c) { return c.select<inventory_doc_info>(QStringLiteral("1 ORDER BY id")); });
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses[0].id, rowId("s", 1));
    EXPECT_EQ(statuses[1].id, rowId("s", 7));
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].id, rowId("d", 1));
    EXPECT_EQ(documents[1].id, rowId("d", 2));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().first().toString(),
              QStringLiteral("9 records from the server could not be stored and were skipped."));
}

TEST_F(SyncPullTest, ABatchWhoseNumberALocalBatchHoldsIsSkippedAndTheLocalBatchStays)
{
    const QDateTime may1 = QDateTime::fromSecsSinceEpoch(1714558830);
    const inventory_info local{rowId("b", 1), QStringLiteral("B-7"), 0, rowId("p", 1), rowId("d", 1)};
    const inventory_status_info localStatus{
        rowId("s", 1), QStringLiteral("[13]"), 0, QStringLiteral("[1.0]"), 0.0, QString(), may1, 0,
        local.id,      rowId("s", 1)};
    device.run([&](sql::Connection& c) {
        c.insert(local);
        c.insert(localStatus);
    });
    const QJsonObject foreign{{QStringLiteral("id"), rowId("b", 2)},
                              {QStringLiteral("batch_no"), QStringLiteral("B-7")},
                              {QStringLiteral("product_id"), rowId("p", 2)},
                              {QStringLiteral("inventory_doc_id"), rowId("d", 2)},
                              {QStringLiteral("user_id"), myId()}};
    const QJsonObject other{{QStringLiteral("id"), rowId("b", 3)},
                            {QStringLiteral("batch_no"), QStringLiteral("B-8")},
                            {QStringLiteral("product_id"), rowId("p", 2)},
                            {QStringLiteral("inventory_doc_id"), rowId("d", 2)},
                            {QStringLiteral("user_id"), myId()}};
    await(serverTable("inventory_info").create(foreign));
    await(serverTable("inventory_info").create(other));

    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncAndGetAll());
    // And the same record as a realtime event.
    const pb::RecordModel record = serverRecord("inventory_info", rowId("b", 2));
    // (refused, it waits for the next pull, which refuses it for good)
    EXPECT_NO_THROW(await(SyncedTables::byCollection(QStringLiteral("inventory_info"))->apply(record.toJson())));

    const auto batches =
        device.run([](sql::Connection& c) { return c.select<inventory_info>(QStringLiteral("1 ORDER BY id")); });
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0], local);
    EXPECT_EQ(batches[1].id, rowId("b", 3));
    EXPECT_EQ(device.run([](sql::Connection& c) { return c.select<inventory_status_info>(QStringLiteral("1")); }),
              QList<inventory_status_info>{localStatus});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().first().toString().startsWith(QStringLiteral("1 records")))
        << messages.first().first().toString().toStdString();
}

// A colleague renamed a product "A-1" to "B-1" and then made a new product "A-1", which comes
// first in the server's order: refused while the local product still holds its code, it is tried
// again once the table's pull has ended, and stored by the same sync.
TEST_F(SyncPullTest, ARecordRefusedForACodeALaterRecordFreesIsStoredBySamePull)
{
    const QDateTime may1 = QDateTime::fromSecsSinceEpoch(1714558830);
    const auto product = [&](const QString& id, const char* code) {
        return product_info{id, QStringLiteral("Bolt"), QLatin1String(code), {}, true, 0, 1, 0, 0, may1, {}, {}};
    };
    const QString renamed = rowId("p", 1);
    const QString fresh = rowId("a", 1); // sorts before the renamed one within one moment
    await(serverTable("product_info").create(ServerRecord::toRecord(product(renamed, "A-1"), myId())));
    await(SyncService::instance().syncAndGetAll());

    await(serverTable("product_info").update(renamed, ServerRecord::toRecord(product(renamed, "B-1"), myId())));
    await(serverTable("product_info").create(ServerRecord::toRecord(product(fresh, "A-1"), myId())));
    serverSql(server, QStringLiteral("UPDATE product_info SET updated = (SELECT updated FROM product_info WHERE id = "
                                     "'%1') WHERE id = '%2'")
                          .arg(renamed, fresh));

    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncAndGetAll());
    const auto products =
        device.run([](sql::Connection& c) { return c.select<product_info>(QStringLiteral("1 ORDER BY id")); });
    ASSERT_EQ(products.size(), 2);
    EXPECT_EQ(products[0].id, fresh);
    EXPECT_EQ(products[0].code, QStringLiteral("A-1"));
    EXPECT_EQ(products[1].code, QStringLiteral("B-1"));
    EXPECT_TRUE(messages.isEmpty()) << messages.first().first().toString().toStdString();
    EXPECT_TRUE(device.run([](sql::Connection& c) {
        return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM pull_retry")).toInt() == 0;
    })) << "nothing is left to try again";
}

// A page's answer is bounded in bytes, not only in records (a device once took 804 MB for four
// large records): a page over the bound is asked for again in halves, and a record over it by
// itself is skipped, counted and passed for good. The bound is lowered so that small records
// show what large ones would.
TEST_F(SyncPullTest, APageOverTheByteBoundIsAskedInHalvesAndARecordOverItAloneIsSkippedAndCounted)
{
    constexpr qint64 bound = 8 * 1024;
    const auto client = [&](int n, qsizetype addressBytes) {
        const client_info row{rowId("k", n), QStringLiteral("Client %1").arg(n), 0, 0,
                              QString(addressBytes, QLatin1Char('a')), {}, {}, {}, {}, {}, {}, {}};
        await(serverTable("client_info").create(ServerRecord::toRecord(row, myId())));
    };
    for (int n = 1; n <= 30; ++n)
        client(n, n == 12 ? bound + 1 : 400);
    // Saved long ago, so that the pull's bookmark moves past them all.
    serverSql(server, QStringLiteral("UPDATE client_info SET updated = '2024-05-01 10:00:00.000Z'"));

    PocketBaseService::instance().pb().setMaxAnswerBytes(bound);
    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncAndGetAll());
    const auto clientIds = [&] {
        return device.run([](sql::Connection& c) {
            QStringList ids;
            for (const client_info& row : c.select<client_info>(QStringLiteral("1 ORDER BY id")))
                ids << row.id;
            return ids;
        });
    };
    QStringList expected;
    for (int n = 1; n <= 30; ++n)
        if (n != 12)
            expected << rowId("k", n);
    EXPECT_EQ(clientIds(), expected);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().first().toString(),
              QStringLiteral("1 records from the server could not be stored and were skipped."));

    // Passed for good: the next sync neither asks for it again nor tells of it again.
    messages.clear();
    client(31, 400);
    await(SyncService::instance().syncAndGetAll());
    expected << rowId("k", 31);
    EXPECT_EQ(clientIds(), expected);
    EXPECT_TRUE(messages.isEmpty()) << messages.first().first().toString().toStdString();
}
