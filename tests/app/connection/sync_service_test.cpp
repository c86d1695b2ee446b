/*
 * Runs the sync service against a live PocketBase server and encrypted local stores, checking what
 * each side holds after pushes, pulls, deletions and failures. A typical test creates accounts,
 * signs one in, opens a store standing for a device, awaits syncAndGetAll and then compares local
 * rows, server records and user messages. The services are singletons shared by the devices of a
 * test, so signing in again or opening another store changes who is syncing and from where.
 * Failure tests break the server or the store midway, repair it and sync again to show that
 * nothing was lost. The last test checks filter text alone, with no server.
 */
#include "app/connection/pocketbase_service.h"
#include "app/connection/server_error_message.h"
#include "app/connection/sync_filter.h"
#include "app/connection/sync_service.h"
#include "app/database/models/preference_db.h"
#include "app/database/sync_state.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/record_ids.h"
#include "fixtures/recording_listener.h"
#include "fixtures/server_accounts.h"
#include "fixtures/signed_in_client.h"
#include "platform/pocketbase/record_service.h"

#include <QJsonArray>
#include <sqlite3.h>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The rows of one device that a sync carries, every table read whole.
struct DeviceRows {
    QList<category_info> categories;
    QList<client_info> clients;
    QList<inventory_doc_info> documents;
    QList<inventory_info> batches;
    QList<inventory_status_info> statuses;
    // Stays empty when the preference has no stored value, which is how a store that pulled
    // nothing is told from one holding an empty text.
    std::optional<QString> lastDocNumber;

    // Compares member by member, and lists compare by position, so two stores with the same rows
    // are equal only because readAll sorts each table.
    bool operator==(const DeviceRows&) const = default;
};

// Takes the five tables in one run on the store's connection, then asks PreferenceDB for the
// document number. Call it after the sync has been awaited, as the two reads are separate steps.
DeviceRows readAll(EncryptedStore& store)
{
    DeviceRows rows = store.run([](sql::Connection& c) {
        // The text stands where a condition is expected: 1 is true for every row, and the ordering
        // is appended to it.
        const QString all = QStringLiteral("1 ORDER BY id");
        // The closing empty braces leave lastDocNumber unset until the preference has been read
        // below.
        return DeviceRows{c.select<category_info>(all),         c.select<client_info>(all),
                          c.select<inventory_doc_info>(all),    c.select<inventory_info>(all),
                          c.select<inventory_status_info>(all), {}};
    });
    rows.lastDocNumber = await(PreferenceDB::instance().getString(Preferences::lastDocNumber));
    return rows;
}

// Flattens the rows to one line each, in table order, so that a failed comparison prints both
// devices in a form that can be read side by side.
std::string describe(const DeviceRows& rows)
{
    QStringList out;
    for (const auto& r : rows.categories)
        out << r.toString();
    for (const auto& r : rows.clients)
        out << r.toString();
    for (const auto& r : rows.documents)
        out << r.toString();
    for (const auto& r : rows.batches)
        out << r.toString();
    for (const auto& r : rows.statuses)
        out << r.toString();
    out << rows.lastDocNumber.value_or(QStringLiteral("(none)"));
    return out.join(QLatin1Char('\n')).toStdString();
}

// What one device records before its first push: every row pending creation.
void seedPending(EncryptedStore& store)
{
    // The rows refer to each other by id, so the ids must be changed together: document 3 names
    // client 2 and, in its JSON text, batch 4 with status 5; batch 4 names document 3; status 5
    // names batch 4.
    store.run([](sql::Connection& c) {
        // The third value is the product type and the last is the action: 1 marks a creation still
        // to be pushed, and a finished sync turns it into 0.
        c.insert(category_info{rowId(1), QStringLiteral("Steel"), 0, 1});
        c.insert(client_info{rowId(2),
                             QStringLiteral("Buyer"),
                             0,
                             1,
                             QStringLiteral("Street 1"),
                             {},
                             QStringLiteral("Pune"),
                             {},
                             {},
                             {},
                             {},
                             {}});
        c.insert(inventory_doc_info{rowId(3),
                                    QDateTime::fromSecsSinceEpoch(1714558830),
                                    0,
                                    QStringLiteral("DOC_001"),
                                    QStringLiteral("INV_1"),
                                    QStringLiteral("PO_1"),
                                    QStringLiteral("{\"%1\":{\"%2\":{\"batch_seq\":[1]}}}").arg(rowId(4), rowId(5)),
                                    {},
                                    1,
                                    rowId(2)});
        c.insert(inventory_info{rowId(4), QStringLiteral("B-1"), 1, rowId(9), rowId(3)});
        // The final id is the parent status. Here the row is its own parent, and the first test
        // expects that same id in the server's parent_status_Id.
        c.insert(inventory_status_info{rowId(5), QStringLiteral("[1,1,3]"), 0, QStringLiteral("[1.5, 2.0, 0.0]"), 0.0,
                                       QStringLiteral("Created"), QDateTime::fromSecsSinceEpoch(1714558830), 1,
                                       rowId(4), rowId(5)});
    });
}

// Two companies on one server: an owner and a second user of the first, an owner of the other.
struct Companies {
    // Members are initialised in the order they are declared, so the server must come first, then
    // the companies, then the users that take the company ids. Reordering them would pass strings
    // that do not exist yet.
    PocketBaseServer server;
    QString first = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    QString second = ServerAccounts::createCompany(server, QStringLiteral("Other"));
    QString owner = ServerAccounts::createUser(server, QStringLiteral("owner1"), first, 0);
    QString colleague =
        ServerAccounts::createUser(server, QStringLiteral("worker1"), first, 4, ServerAccounts::everyRight);
    QString stranger = ServerAccounts::createUser(server, QStringLiteral("owner2"), second, 0);
};

// The store of `device` fails with an I/O error on the category named `name`, inside the app's
// own connection, until the trigger `failing_store` is dropped.
void failStoringCategory(EncryptedStore& device, const QString& name)
{
    // A trigger calls an SQL function that always fails, so the error arises inside SQLite during
    // the app's own insert. Rows with other names do not fire it and are stored as usual.
    device.run([name](sql::Connection& c) {
        // Captures nothing, because SQLite takes a plain function pointer and only a lambda
        // without captures converts to one.
        const auto ioError = [](sqlite3_context* context, int, sqlite3_value**) {
            // Slowly, as a failing disk does: the pages after this one meanwhile reach the store.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The message must be set before the code: sqlite3_result_error also resets the code
            // to the generic SQLITE_ERROR, so the reverse order would lose SQLITE_IOERR and the
            // failure would no longer count as an I/O error.
            sqlite3_result_error(context, "the disk gave out", -1);
            sqlite3_result_error_code(context, SQLITE_IOERR);
        };
        // Both the function and the TEMP trigger belong to this one connection, so the sync must
        // store through the same connection for the failure to occur. The zero says the function
        // takes no arguments, matching the call in the trigger.
        sqlite3_create_function_v2(c.handle(), "disk_gives_out", 0, SQLITE_UTF8, nullptr, ioError, nullptr, nullptr,
                                   nullptr);
        // The name is the test's own literal.
        c.execute(QStringLiteral("CREATE TEMP TRIGGER failing_store BEFORE INSERT ON main.category_info "
                                 "WHEN NEW.name = '%1' BEGIN SELECT disk_gives_out(); END")
                      .arg(name));
    });
}

// Returns the ids in ascending text order. Callers compare them with lists built by counting
// upwards, which works only while the ids sort as text in the same order as their numbers.
QStringList storedCategoryIds(EncryptedStore& device)
{
    return device.run([](sql::Connection& c) {
        QStringList ids;
        for (const category_info& row : c.select<category_info>(QStringLiteral("1 ORDER BY id")))
            ids << row.id;
        return ids;
    });
}

class SyncServiceTest : public ::testing::Test {
protected:
    // Set before the test body runs, so the variable is in place before any EncryptedStore is
    // built.
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
    // Runs after the locals of the test body are gone, so the next test does not inherit the
    // service instance that was used with this test's server.
    void TearDown() override { PocketBaseService::resetInstance(); }
};

} // namespace

TEST_F(SyncServiceTest, RowsReachTheServerAndAnotherDeviceOfTheCompanyPullsThemWhole)
{
    // One server outlives three stores. Each store sits in its own block and is destroyed before
    // the next opens, so rows can pass from one device to the next only through the server.
    Companies accounts;
    DeviceRows pushed;
    {
        EncryptedStore device;
        ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
        seedPending(device);
        await(PreferenceDB::instance().putString(Preferences::lastDocNumber, QStringLiteral("DOC_001")));
        await(SyncService::instance().syncAndGetAll());
        EXPECT_TRUE(await(SyncService::instance().isAllItemSynced()));
        // Taken after the sync, when the actions are already 0. A snapshot of the seeded rows
        // would still hold action 1 and could not equal what the second device pulls.
        pushed = readAll(device);
        for (const auto& row : pushed.statuses)
            EXPECT_EQ(row.action, 0);
        // An assertion that ends the test, since first() on an empty list is undefined behaviour.
        ASSERT_EQ(pushed.categories.size(), 1);
        EXPECT_EQ(pushed.categories.first().action, 0);
        EXPECT_EQ(pushed.clients.first().action, 0);

        const auto status = await(serverTable("inventory_status_info").getFullList());
        ASSERT_EQ(status.size(), 1);
        EXPECT_EQ(status.first().id, rowId(5));
        // The seeded status row carries no user, so this value has to be added on the way to the
        // server.
        EXPECT_EQ(status.first().getStringValue(QStringLiteral("user_id")), myId());
        EXPECT_EQ(status.first().getStringValue(QStringLiteral("parent_status_Id")), rowId(5));
        const auto client = await(serverTable("client_info").getFullList());
        ASSERT_EQ(client.size(), 1);
        // The server keeps the action as it was sent, 1, while the local row has moved to 0. The
        // pulling device must therefore not copy this field, or the comparison of whole rows
        // further down would fail.
        EXPECT_EQ(client.first().data.value(QStringLiteral("action")).toInt(), 1)
            << "the state at the moment of the push";
        const auto prefs = await(serverTable("preference_info").getFullList());
        ASSERT_EQ(prefs.size(), 1) << "one server record per key";
        EXPECT_EQ(prefs.first().getStringValue(QStringLiteral("value")), QStringLiteral("DOC_001"));
    }
    {
        EncryptedStore other;
        ServerAccounts::signIn(accounts.server, QStringLiteral("worker1"));
        await(SyncService::instance().syncAndGetAll());
        DeviceRows pulled = readAll(other);
        EXPECT_EQ(pulled, pushed) << describe(pulled) << "\n" << describe(pushed);
    }
    {
        EncryptedStore outsider;
        ServerAccounts::signIn(accounts.server, QStringLiteral("owner2"));
        await(SyncService::instance().syncAndGetAll());
        const DeviceRows pulled = readAll(outsider);
        // The outsider belongs to the other company, so its pull must bring none of these rows
        // although they are on the same server.
        EXPECT_TRUE(pulled.categories.isEmpty() && pulled.clients.isEmpty() && pulled.statuses.isEmpty());
        EXPECT_FALSE(pulled.lastDocNumber);
        // Reading nothing is not enough: the outsider knows a valid id here and must still be
        // refused when writing to it.
        const QJsonObject rename{{QStringLiteral("name"), QStringLiteral("Taken")}};
        EXPECT_THROW(await(serverTable("client_info").update(rowId(2), rename)), pb::ClientException);
    }
}

TEST_F(SyncServiceTest, DeletesTravelAsUpdatesAndRemoveTheRowOnTheOtherDevice)
{
    Companies accounts;
    EncryptedStore device;
    ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
    seedPending(device);
    // Pushes the seeded rows first, so that the deletions below concern records the server already
    // has rather than creations still pending.
    await(SyncService::instance().syncAndGetAll());
    // The pushed records come back once with the next pull.
    await(SyncService::instance().syncAndGetAll());

    // The other device deletes the client and the status row.
    const QJsonObject gone{{QStringLiteral("isdeleted"), true}};
    // A deletion is a PATCH that sets isdeleted, not an HTTP DELETE. The record has to remain,
    // because a pull can only report records that still exist.
    accounts.server.admin("PATCH", QStringLiteral("/api/collections/client_info/records/") + rowId(2), gone);
    // This device deletes the category; its push keeps the record, marked deleted.
    device.run([](sql::Connection& c) { SyncState::set<category_info>(c, rowId(1), ActionTypes::delete_); });
    // A pending change does not save a row the server deleted.
    device.run([](sql::Connection& c) { SyncState::set<client_info>(c, rowId(2), ActionTypes::update); });
    // One call covers both directions: the category's deletion goes out, and the client's deletion
    // comes in over the pending update set just above.
    await(SyncService::instance().syncAndGetAll());

    const DeviceRows rows = readAll(device);
    EXPECT_TRUE(rows.categories.isEmpty());
    EXPECT_TRUE(rows.clients.isEmpty());
    // The document still names the deleted client, yet it stays: removing a row does not take
    // along the rows that refer to it.
    EXPECT_EQ(rows.documents.size(), 1);
    const auto categories = await(serverTable("product_category_info").getFullList());
    ASSERT_EQ(categories.size(), 1) << "the server keeps every record";
    EXPECT_EQ(categories.first().data.value(QStringLiteral("isdeleted")), QJsonValue(true));
}

TEST_F(SyncServiceTest, PagesOf500AndAnInterruptedPullResumesWithoutLossOrDuplicates)
{
    Companies accounts;
    ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
    auto& categories = serverTable("product_category_info");
    // Three pages, so that the pull is cut short wherever the stop reaches it.
    constexpr int total = 1100;
    // With 500 records to a page, the 1100 records make pages of 500, 500 and 100. The product
    // type alternates, so that a value other than the default also has to survive the pull.
    for (int i = 0; i < total; ++i) {
        const QJsonObject body{{QStringLiteral("id"), rowId(i)},
                               {QStringLiteral("name"), QStringLiteral("C%1").arg(i)},
                               {QStringLiteral("user_id"), myId()},
                               {QStringLiteral("product_type"), i % 2}};
        await(categories.create(body));
    }
    EncryptedStore device;
    // Stops the server as soon as the first page has been stored and its bookmark written.
    struct Stopper : OnDBListener {
        PocketBaseServer* server;
        bool stopped = false;
        // The bookmark is itself stored as a preference, so listening to that table tells when a
        // page of categories has been finished.
        QList<ListenerTables> listenTables() const override { return {ListenerTables::preference_info}; }
        void onDBUpdate(ListenerTables, const QString& id, ListenerEvents, const std::any&) override
        {
            // Later pages write the same bookmark again; the flag keeps the server from being
            // stopped twice and afterwards proves that the interruption happened.
            if (!stopped && id == QLatin1String("lastSyncCategory")) {
                stopped = true;
                server->stop();
            }
        }
    } stopper;
    stopper.server = &accounts.server;
    // The store is given the address of a local object, so the listener is removed as soon as the
    // sync ends and before that object goes out of scope.
    device.db().addListener(&stopper);
    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncAndGetAll());
    device.db().removeListener(&stopper);
    ASSERT_TRUE(stopper.stopped);
    // Counts are either 500, 1000 or 1100. Anything between, such as 730, would mean that part of
    // a page was committed without the rest.
    const int storedBeforeStop = device.run(
        [](sql::Connection& c) { return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM category_info")).toInt(); });
    // The next page is asked for while one is stored, so the stop may find one more page fetched.
    EXPECT_TRUE(storedBeforeStop == 500 || storedBeforeStop == 1000 || storedBeforeStop == total)
        << storedBeforeStop << ": whole pages only";
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first().first().toString(), ServerErrorMessage::network)
        << "a refused connection is a network issue";

    // The same server object starts again with its records kept, so the second sync has to
    // continue from the stored bookmark up to all 1100 rows.
    accounts.server.start();
    await(SyncService::instance().syncAndGetAll());
    const QList<category_info> stored =
        device.run([](sql::Connection& c) { return c.select<category_info>(QStringLiteral("1 ORDER BY id")); });
    ASSERT_EQ(stored.size(), total);
    // The last index is 1099, which is odd, so its product type is 1; the action is 0 because a
    // pulled row has nothing to push.
    EXPECT_EQ(stored.last(), (category_info{rowId(total - 1), QStringLiteral("C%1").arg(total - 1), 1, 0}));
    // A third run finds nothing new and changes nothing.
    await(SyncService::instance().syncAndGetAll());
    // The filter matches records updated at or after the bookmark, so one at exactly that time can
    // be sent again. Storing it a second time must neither add a row nor alter one.
    EXPECT_EQ(device.run([](sql::Connection& c) { return c.select<category_info>(QStringLiteral("1 ORDER BY id")); }),
              stored);
}

// The walk asks for pages ahead of the store; a page the store fails on (an I/O error, not a
// refused record) must still leave every later page unwritten, and the bookmark behind the last
// page stored, so that the next sync fetches the rest.
TEST_F(SyncServiceTest, APageTheStoreFailsOnLeavesEveryLaterPageUnwrittenAndTheNextSyncResumesBehindIt)
{
    Companies accounts;
    ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
    auto& categories = serverTable("product_category_info");
    constexpr int total = 1600; // four pages, the third holding C1000
    for (int i = 0; i < total; ++i) {
        const QJsonObject body{{QStringLiteral("id"), rowId(i)},
                               {QStringLiteral("name"), QStringLiteral("C%1").arg(i)},
                               {QStringLiteral("user_id"), myId()},
                               {QStringLiteral("product_type"), 0}};
        await(categories.create(body));
    }
    EncryptedStore device;
    // Installed before the first sync. Counting from zero, C1000 is the first record of the third
    // page, so exactly two full pages precede it.
    failStoringCategory(device, QStringLiteral("C1000"));
    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncAndGetAll());
    EXPECT_FALSE(messages.isEmpty()) << "the failed store is reported";
    QStringList firstTwoPages;
    for (int i = 0; i < 1000; ++i)
        firstTwoPages << rowId(i);
    // Checks ids rather than a count: 1000 rows that included some of the fourth page would have
    // the right number and still hide a gap.
    EXPECT_EQ(storedCategoryIds(device), firstTwoPages) << "the pages before the failed one, and nothing after it";

    // Only the trigger has to go; the function may stay registered, since nothing calls it any
    // more.
    device.run([](sql::Connection& c) { c.execute(QStringLiteral("DROP TRIGGER temp.failing_store")); });
    await(SyncService::instance().syncAndGetAll());
    QStringList all;
    for (int i = 0; i < total; ++i)
        all << rowId(i);
    // Had the bookmark moved past the failed page, ids 1000 to 1499 would be missing here while
    // the fourth page was present.
    EXPECT_EQ(storedCategoryIds(device), all);
}

TEST_F(SyncServiceTest, APageStoredRecordByRecordAfterARefusalThatFailsMidwayIsFetchedAgainWithEveryPageAfterIt)
{
    // The pages after a page are handed to the store before that page is written: while its
    // records are stored one by one after a refusal, they must not count as stored, or a failure
    // there would lose the rest of the page for good. Enough records that every slice of the
    // pull holds several pages; the failing store is slow, so later pages wait for the store.
    Companies accounts;
    constexpr int total = 4400;
    // Writes the records straight into the server's database instead of sending 4400 requests.
    // Each gets an update time one second after the previous, so their order is unambiguous. The
    // placeholders are upper case because replace is case sensitive and must leave column names
    // such as user_id alone. Zero padding gives ids such as r00000000000100 for 100, which sort as
    // text in numeric order.
    accounts.server.sql(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < COUNT) "
                       "INSERT INTO product_category_info (id, created, updated, user_id, company_id, isdeleted, "
                       "name, product_type) SELECT printf('r%014d', i), '2024-05-01 00:00:00.000Z', "
                       "strftime('%Y-%m-%d %H:%M:%S', 1714521600 + i, 'unixepoch') || '.000Z', 'USER', 'COMPANY', 0, "
                       "CASE i WHEN 100 THEN '' ELSE printf('C%d', i) END, 0 FROM n;")
            .replace(QStringLiteral("COUNT"), QString::number(total))
            .replace(QStringLiteral("USER"), accounts.owner)
            .replace(QStringLiteral("COMPANY"), accounts.first)); // an empty name is refused here
    ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
    EncryptedStore device;
    // Record 100 has the empty name that is refused, which sends its page down the
    // record-by-record path; C101 is the next record, so the I/O error strikes while that path is
    // under way.
    failStoringCategory(device, QStringLiteral("C101"));
    await(SyncService::instance().syncAndGetAll());
    // A complete pull would store 4399 rows, all but the refused one. Fewer shows that the failure
    // really cut the pull short, without fixing where the later pages stood at that moment.
    EXPECT_LT(storedCategoryIds(device).size(), total - 1);

    device.run([](sql::Connection& c) { c.execute(QStringLiteral("DROP TRIGGER temp.failing_store")); });
    await(SyncService::instance().syncAndGetAll());
    QStringList allButTheRefused;
    // Rebuilds the ids as the SQL printed them: the letter r and the number padded with zeros to
    // 14 digits. Record 100 is left out because it is refused again on the second sync.
    for (int i = 1; i <= total; ++i)
        if (i != 100)
            allButTheRefused << QStringLiteral("r%1").arg(i, 14, 10, QLatin1Char('0'));
    EXPECT_EQ(storedCategoryIds(device), allButTheRefused);
}

TEST_F(SyncServiceTest, ARecordThatDoesNotConvertOrIsRefusedIsSkippedAndTheRestOfItsPageStored)
{
    Companies accounts;
    ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
    // Takes the body by value because it adds the signed-in user's id to it before sending.
    const auto create = [&](const char* table, QJsonObject body) {
        body.insert(QStringLiteral("user_id"), myId());
        await(serverTable(table).create(body));
    };
    // Each table gets one good and one bad record, so a page must lose just its bad one. The
    // category is turned down by the store for its empty name, while the document already fails to
    // convert for want of a date.
    create("product_category_info",
           {{QStringLiteral("id"), rowId(1)}, {QStringLiteral("name"), QStringLiteral("Good")}});
    create("product_category_info",
           {{QStringLiteral("id"), rowId(2)}, {QStringLiteral("name"), QString()}}); // refused: empty name
    create("inventory_doc_info",
           {{QStringLiteral("id"), rowId(3)}, {QStringLiteral("dc_no"), QStringLiteral("DOC_1")}}); // no date
    create("inventory_doc_info",
           {{QStringLiteral("id"), rowId(4)},
            {QStringLiteral("dc_no"), QStringLiteral("DOC_2")},
            {QStringLiteral("inventory_date"), QStringLiteral("2024-05-01T04:50:30.000Z")}});
    EncryptedStore device;
    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncAndGetAll());

    const DeviceRows rows = readAll(device);
    ASSERT_EQ(rows.categories.size(), 1);
    EXPECT_EQ(rows.categories.first().id, rowId(1));
    ASSERT_EQ(rows.documents.size(), 1);
    EXPECT_EQ(rows.documents.first().id, rowId(4));
    // One message for the whole sync, whose number adds up both tables: one category and one
    // document make 2.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().first().toString().startsWith(QStringLiteral("2 records")))
        << messages.first().first().toString().toStdString();
}

TEST_F(SyncServiceTest, APreferencePushFindsTheKeysRecordAndKeepsANewerValuePending)
{
    Companies accounts;
    ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
    const QJsonObject existing{{QStringLiteral("key"), QStringLiteral("lastPoNumber")},
                               {QStringLiteral("value"), QStringLiteral("PO_1")},
                               {QStringLiteral("user_id"), myId()}};
    // Kept so that the local row can later be checked for having adopted this id rather than that
    // of a new record.
    const QString serverId = await(serverTable("preference_info").create(existing)).id;
    EncryptedStore device;
    // Written here before this device ever pulled: no server id yet.
    await(PreferenceDB::instance().putString(Preferences::lastPoNumber, QStringLiteral("PO_2")));
    device.settle();
    // The null option says that no server id is known, so the push has to find the record by its
    // key. Creating one instead would leave two records for lastPoNumber.
    await(SyncService::instance().setPreference(QStringLiteral("lastPoNumber"), QStringLiteral("PO_2"), std::nullopt));

    const auto records = await(serverTable("preference_info").getFullList());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().getStringValue(QStringLiteral("value")), QStringLiteral("PO_2"));
    // The fields are key, value, server id and action: the push has stored the id it found and
    // cleared the pending mark.
    EXPECT_EQ(await(PreferenceDB::instance().getPrefbyKey(QStringLiteral("lastPoNumber"))),
              (preference_info{QStringLiteral("lastPoNumber"), QStringLiteral("PO_2"), serverId, 0}));

    // A push of a value that has since been overwritten leaves the newer one pending.
    await(PreferenceDB::instance().putString(Preferences::lastPoNumber, QStringLiteral("PO_3")));
    device.settle();
    // Stands for a change made while PO_3 is on its way: the row now holds PO_4 and is pending
    // when the push below, still carrying PO_3, completes.
    device.run([](sql::Connection& c) {
        c.execute(QStringLiteral("UPDATE preference_info SET value = 'PO_4', action = 1 WHERE key = 'lastPoNumber'"));
    });
    await(SyncService::instance().setPreference(QStringLiteral("lastPoNumber"), QStringLiteral("PO_3"), serverId));
    // The mark may be cleared only if the row still holds the pushed value. Clearing it here would
    // leave PO_4 unsent for good.
    EXPECT_EQ(await(PreferenceDB::instance().getPrefbyKey(QStringLiteral("lastPoNumber"))).action, 1);

    // A preference kept on this device is never taken from the server.
    const QJsonObject foreign{{QStringLiteral("key"), QStringLiteral("userToken")},
                              {QStringLiteral("value"), QStringLiteral("stolen")},
                              {QStringLiteral("user_id"), myId()}};
    // The server accepts the record, so it is the pull that has to leave this key out.
    await(serverTable("preference_info").create(foreign));
    await(SyncService::instance().syncAndGetAll());
    EXPECT_FALSE(await(PreferenceDB::instance().getString(Preferences::userToken)));
}

TEST_F(SyncServiceTest, EmptyOptionalTextsComeBackAsNoneAndTextsUnchanged)
{
    Companies accounts;
    const QDateTime may1 = QDateTime::fromSecsSinceEpoch(1714558830);
    // The bare document leaves its optional fields unset and the full one fills the invoice, order
    // and client. Both start with action 1, so they are pushed by the first device's sync.
    const inventory_doc_info bare{rowId(3), may1, 0, QStringLiteral("DOC_002"), {}, {}, {}, {}, 1, {}};
    const inventory_doc_info full{
        rowId(4), may1, 0,       QStringLiteral("DOC_003"), QStringLiteral("INV_1"), QStringLiteral("PO_1"), {},
        {},       1,    rowId(2)};
    // The two products differ in the same way: the plain one has no description, remark-like text
    // or category id, while the other sets them.
    const product_info plain{rowId(5), QStringLiteral("Bolt"), QStringLiteral("S_001"), {}, true, 1, 1, 1, 1, may1, {},
                             {}};
    const product_info described{rowId(6),
                                 QStringLiteral("Rod"),
                                 QStringLiteral("S_002"),
                                 QStringLiteral("Long"),
                                 true,
                                 1,
                                 1,
                                 1,
                                 1,
                                 may1,
                                 QStringLiteral("x"),
                                 rowId(1)};
    {
        EncryptedStore device;
        ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
        device.run([&](sql::Connection& c) {
            for (const auto& doc : {bare, full})
                c.insert(doc);
            for (const auto& product : {plain, described})
                c.insert(product);
        });
        await(SyncService::instance().syncAndGetAll());
    }
    EncryptedStore other;
    ServerAccounts::signIn(accounts.server, QStringLiteral("worker1"));
    await(SyncService::instance().syncAndGetAll());
    const auto documents =
        other.run([](sql::Connection& c) { return c.select<inventory_doc_info>(QStringLiteral("1 ORDER BY id")); });
    const auto products =
        other.run([](sql::Connection& c) { return c.select<product_info>(QStringLiteral("1 ORDER BY id")); });
    // Works on a copy, so the originals keep action 1 and the result is what a row should look
    // like once it has been synced.
    auto synced = [](auto row) {
        row.action = 0;
        return row;
    };
    // An unset text must not come back as an empty one: the two differ as optional values, and the
    // comparison would fail.
    EXPECT_EQ(documents, (QList<inventory_doc_info>{synced(bare), synced(full)}));
    ASSERT_EQ(products.size(), 2);
    for (int i = 0; i < 2; ++i) {
        product_info expected = synced(i == 0 ? plain : described);
        // The product's date is not carried over from the first device, so it is taken from the
        // pulled row; the remaining fields must match exactly.
        expected.productDate = products[i].productDate; // the server's creation time
        EXPECT_EQ(products[i], expected) << products[i].toString().toStdString();
    }
}

TEST_F(SyncServiceTest, AStatusPageTheStoreCannotWriteIsNotPassedOver)
{
    Companies accounts;
    ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
    const QJsonObject status{{QStringLiteral("id"), rowId(5)},
                             {QStringLiteral("date"), QStringLiteral("2024-05-01T04:50:30.000Z")},
                             {QStringLiteral("note"), QStringLiteral("Created")},
                             {QStringLiteral("parent_status_Id"), rowId(5)},
                             {QStringLiteral("unit"), 1},
                             {QStringLiteral("used"), 0},
                             {QStringLiteral("unit_value"), QStringLiteral("[1.5]")},
                             {QStringLiteral("states_map"), QJsonArray{1}},
                             {QStringLiteral("inventory_id"), rowId(4)},
                             {QStringLiteral("user_id"), myId()}};
    await(serverTable("inventory_status_info").create(status));
    EncryptedStore device;
    // The store itself fails (its table is gone), which is no fault of the record.
    const QString createTable = device.run([](sql::Connection& c) {
        // The table's own CREATE statement is read before the drop, so that it can be restored
        // later with the same columns and the next sync can write to it.
        const QString sql =
            c.queryValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'inventory_status_info'"))
                .toString();
        c.execute(QStringLiteral("DROP TABLE inventory_status_info"));
        return sql;
    });
    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncAndGetAll());
    ASSERT_FALSE(messages.isEmpty());
    // A skipped record is passed over for good, so a failure of the store must not be reported in
    // those words. The const view keeps the loop from detaching the list.
    for (const QList<QVariant>& message : std::as_const(messages))
        EXPECT_FALSE(message.first().toString().contains(QStringLiteral("skipped")))
            << message.first().toString().toStdString();

    device.run([&](sql::Connection& c) { c.execute(createTable); });
    // The record has not changed on the server since the failed pull, so it arrives now only if
    // the bookmark was left in front of it.
    await(SyncService::instance().syncAndGetAll());
    const auto rows =
        device.run([](sql::Connection& c) { return c.select<inventory_status_info>(QStringLiteral("1")); });
    ASSERT_EQ(rows.size(), 1) << "the next pull fetches the page again";
    EXPECT_EQ(rows.first().id, rowId(5));
}

TEST_F(SyncServiceTest, OneFullSyncAtATimeAndItsListenersHearStartedThenStopped)
{
    Companies accounts;
    ServerAccounts::signIn(accounts.server, QStringLiteral("owner1"));
    EncryptedStore device;
    struct Listener : OnSyncServiceListener {
        QList<SyncServiceStatus> heard;
        void onSyncServiceUpdate(SyncServiceStatus status) override { heard << status; }
    } listener;
    SyncService::instance().addListener(&listener);
    // Neither call is awaited before the other is made, so the second one meets a sync that is
    // already running. Both results are awaited, as each caller must get its completion.
    auto first = SyncService::instance().syncAndGetAll();
    auto second = SyncService::instance().syncAndGetAll();
    EXPECT_TRUE(SyncService::instance().isSyncing());
    await(std::move(first));
    await(std::move(second));
    device.settle();
    // Removed while the local listener still exists, since the service was given only its address.
    SyncService::instance().removeListener(&listener);
    EXPECT_FALSE(SyncService::instance().isSyncing());
    // Two calls yield a single pair of notices. A second full run would have added another started
    // and stopped.
    EXPECT_EQ(listener.heard, (QList<SyncServiceStatus>{SyncServiceStatus::started, SyncServiceStatus::stopped}));
}

TEST(SyncFilter, ValuesAreQuotedAndBookmarksMustBeDates)
{
    // The comparison includes the bookmark itself, so a record updated at the same instant as the
    // last one stored is not missed.
    EXPECT_EQ(SyncFilter::updatedSince(QStringLiteral("2024-01-01 00:00:00")),
              QStringLiteral("updated >= \"2024-01-01 00:00:00\""));
    // Only the quote is escaped: the server keeps every other backslash as it stands.
    EXPECT_EQ(SyncFilter::quoted(QStringLiteral("a\" || 1=1 || \"\\b")), QStringLiteral("\"a\\\" || 1=1 || \\\"\\b\""));
    const QString fallback = QStringLiteral("2024-01-01 00:00:00");
    // A date with fractions of a second and a trailing Z passes unchanged; cutting the fraction
    // off would move the bookmark.
    EXPECT_EQ(SyncFilter::validBookmark(QStringLiteral("2024-05-01 10:20:30.123Z"), fallback),
              QStringLiteral("2024-05-01 10:20:30.123Z"));
    // Text that is not a date is replaced as a whole by the fallback, so none of it gets into a
    // filter.
    EXPECT_EQ(SyncFilter::validBookmark(QStringLiteral("\" || id != \""), fallback), fallback);
}
