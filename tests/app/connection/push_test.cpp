/*
 * Drives SyncService from a device's encrypted store to a PocketBase server and compares both ends
 * after each sync. A test writes rows straight into the store with SQL, syncs, then reads the
 * device's row with stored and the server's record through PushCompanies. The action column
 * carries the state between the steps: 1 waits as a create, 2 waits as an update, 0 has nothing
 * left to send. The app signs in through the proxy while the admin's reads go to the server
 * itself, so a dropped or invented answer does not disturb the checks.
 */
#include "app/connection/pocketbase_service.h"
#include "app/connection/push_refusal.h"
#include "app/connection/server_error_message.h"
#include "app/connection/sync_service.h"
#include "app/database/schema/client_info.h"
#include "app/database/schema/inventory_doc_info.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/intercepting_proxy.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/record_ids.h"
#include "fixtures/server_accounts.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <limits>

// The push of pending rows against a real server, with a proxy in front of it where the
// network's part matters: a lost answer, an answer from something else than the server, an
// edit saved while a row is on its way.

namespace {

// A fixed moment in whole seconds, so that every run sends the same rows.
const QDateTime may1 = QDateTime::fromSecsSinceEpoch(1714558830);

// The row starts as a pending create: the 1 is its action. The id comes from rowId(n), so a test
// finds the row again with the same n.
client_info newClient(int n, const QString& name)
{
    return client_info{rowId(n), name, 0,  1, QStringLiteral("Street 1"), {}, QStringLiteral("Pune"), {},
                       {},       {},   {}, {}};
}

// Also a pending create. The number DOC_n is what a refusal message calls the document, while the
// invoice is the text the tests edit to tell versions apart.
inventory_doc_info newDocument(int n, const QString& invoice)
{
    return inventory_doc_info{rowId(n), may1, 0, QStringLiteral("DOC_%1").arg(n), invoice, {}, {}, {}, 1, {}};
}

// Two companies on one server, each with its owner.
struct PushCompanies {
    // Members are initialised in the order they are declared: the server must run before a company
    // is made on it, and a company must exist before its user. Keep this order.
    PocketBaseServer server;
    QString first = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    QString second = ServerAccounts::createCompany(server, QStringLiteral("Other"));
    QString owner = ServerAccounts::createUser(server, QStringLiteral("owner1"), first, 0);
    QString stranger = ServerAccounts::createUser(server, QStringLiteral("owner2"), second, 0);

    // The server's records of `collection` as the admin sees them, by id.
    QMap<QString, QJsonObject> records(const QString& collection)
    {
        // Reads one page of at most 500 records. The tests here make ten in a collection at most;
        // a larger test would have to read further pages.
        const QJsonObject page =
            server.admin("GET", QStringLiteral("/api/collections/%1/records?perPage=500").arg(collection));
        QMap<QString, QJsonObject> byId;
        for (const QJsonValue& item : page.value(QStringLiteral("items")).toArray())
            byId.insert(item.toObject().value(QStringLiteral("id")).toString(), item.toObject());
        return byId;
    }
    QString field(const QString& collection, const QString& id, const char* name)
    {
        // An unknown id or field gives an empty string, so a missing record shows up as a failed
        // comparison instead of a crash.
        return records(collection).value(id).value(QLatin1String(name)).toString();
    }
};

template <class R>
R stored(EncryptedStore& store, const QString& id)
{
    return store.run([id](sql::Connection& c) { return c.selectSingle<R>(QStringLiteral("id = ?"), {id}); });
}

// The first company's owner on a device whose requests pass through a proxy.
class PushTest : public ::testing::Test {
protected:
    void SetUp() override { ServerAccounts::signIn(proxy.baseUrl(), QStringLiteral("owner1")); }
    // TearDown runs before the fixture's members are destroyed, so the shared service goes while
    // the proxy and the server it talks to still exist.
    void TearDown() override { PocketBaseService::resetInstance(); }

    // Must stay above the proxy, which is built from this server's address. Destruction runs the
    // other way round, so the proxy goes first.
    PushCompanies accounts;
    InterceptingProxy proxy{accounts.server.baseUrl()};
    EncryptedStore device;
};

} // namespace

TEST_F(PushTest, AnEditSavedWhileItsRowIsOnTheWayStaysPendingAndReachesTheServerNext)
{
    const QString client = rowId(1);
    const QString document = rowId(2);
    // The document is synced once beforehand, so that its later edit goes out as an update, while
    // the client inserted afterwards goes out as a create.
    device.run([](sql::Connection& c) { c.insert(newDocument(2, QStringLiteral("INV_1"))); });
    await(SyncService::instance().syncInventory());
    ASSERT_EQ(stored<inventory_doc_info>(device, document).action, 0);

    // A new client (create) and an edited document (update); each is saved again while its
    // request is on its way to the server.
    device.run([](sql::Connection& c) {
        c.insert(newClient(1, QStringLiteral("Buyer")));
        c.execute(QStringLiteral("UPDATE inventory_doc_info SET invoice_no = 'INV_2', action = 2"));
    });
    int edits = 0;
    // The hook runs when the request passes the proxy, after the push has read the row and before
    // the app has its answer. Neither edit touches action, so its value alone cannot show that the
    // row changed on the way.
    proxy.onRequest([&](const QByteArray& method, const QByteArray& path) {
        if (method == "POST" && path.contains("client_info")) {
            device.run(
                [](sql::Connection& c) { c.execute(QStringLiteral("UPDATE client_info SET name = 'Buyer Ltd'")); });
            ++edits;
        } else if (method == "PATCH" && path.contains("inventory_doc_info")) {
            device.run([](sql::Connection& c) {
                c.execute(QStringLiteral("UPDATE inventory_doc_info SET invoice_no = 'INV_3'"));
            });
            ++edits;
        }
    });
    await(SyncService::instance().syncInventory());
    // The hook holds a reference to edits and would change and count the rows again during the
    // second sync, so it is taken off first.
    proxy.onRequest({});
    // One edit for each of the two requests. A different count would mean that a request was
    // missing or was sent twice, and the checks below would prove nothing.
    ASSERT_EQ(edits, 2);
    // The server holds the texts as they were sent, one version behind the device: Buyer against
    // Buyer Ltd, INV_2 against INV_3.
    EXPECT_EQ(accounts.field(QStringLiteral("client_info"), client, "name"), QStringLiteral("Buyer"));
    EXPECT_EQ(accounts.field(QStringLiteral("inventory_doc_info"), document, "invoice_no"), QStringLiteral("INV_2"));
    const client_info clientRow = stored<client_info>(device, client);
    EXPECT_EQ(clientRow.name, QStringLiteral("Buyer Ltd"));
    // The action is still 1 although the record now exists on the server. Setting it to 0 on the
    // answer would leave Buyer Ltd on this device alone.
    EXPECT_EQ(clientRow.action, 1) << "the newer text waits for the next push";
    const inventory_doc_info documentRow = stored<inventory_doc_info>(device, document);
    EXPECT_EQ(documentRow.invoiceNo, QStringLiteral("INV_3"));
    EXPECT_EQ(documentRow.action, 2);

    // The client goes out once more from a row marked as a create, and has to end as a change of
    // the record that is already there.
    await(SyncService::instance().syncInventory());
    EXPECT_EQ(accounts.field(QStringLiteral("client_info"), client, "name"), QStringLiteral("Buyer Ltd"));
    EXPECT_EQ(accounts.field(QStringLiteral("inventory_doc_info"), document, "invoice_no"), QStringLiteral("INV_3"));
    EXPECT_EQ(stored<client_info>(device, client).action, 0);
    EXPECT_EQ(stored<inventory_doc_info>(device, document).action, 0);
}

TEST_F(PushTest, ACreateWhoseAnswerWasLostBecomesAnUpdateOfItsRecordAndLaterEditsFollow)
{
    const QString document = rowId(2);
    device.run([](sql::Connection& c) { c.insert(newDocument(2, QStringLiteral("INV_1"))); });

    // The create reaches the server; its answer never comes back.
    proxy.dropAnswers();
    // A lost answer does not make the sync throw: await would pass the exception on and fail the
    // test here.
    await(SyncService::instance().syncInventory());
    proxy.passThrough();
    // These two checks fix the starting point: the server has the record, the device does not know
    // it.
    ASSERT_EQ(accounts.field(QStringLiteral("inventory_doc_info"), document, "invoice_no"), QStringLiteral("INV_1"));
    ASSERT_EQ(stored<inventory_doc_info>(device, document).action, 1);

    // Edited before the next push, so the row is still waiting as a create.
    device.run(
        [](sql::Connection& c) { c.execute(QStringLiteral("UPDATE inventory_doc_info SET invoice_no = 'INV_2'")); });
    // The server has INV_1 under this id and the row says create with INV_2. The push has to
    // settle on the existing record, then clear the action.
    await(SyncService::instance().syncInventory());
    EXPECT_EQ(accounts.field(QStringLiteral("inventory_doc_info"), document, "invoice_no"), QStringLiteral("INV_2"));
    EXPECT_EQ(stored<inventory_doc_info>(device, document).action, 0);

    // From here the row is an ordinary update again, which shows that the recovered create left it
    // in a normal state.
    device.run([](sql::Connection& c) {
        c.execute(QStringLiteral("UPDATE inventory_doc_info SET invoice_no = 'INV_3', action = 2"));
    });
    await(SyncService::instance().syncInventory());
    EXPECT_EQ(accounts.field(QStringLiteral("inventory_doc_info"), document, "invoice_no"), QStringLiteral("INV_3"));
    EXPECT_TRUE(await(SyncService::instance().isAllItemSynced()));
    // The three pushes ended in one record. A retry under a new id would have left two.
    EXPECT_EQ(accounts.records(QStringLiteral("inventory_doc_info")).size(), 1);
}

// The update reaches the server but its answer does not come back (a dropped connection, or the
// window closed before the answer was noted); the user corrects the row again. The server's copy
// of the lost answer is this device's own: the next full sync keeps the newer correction and
// sends it.
TEST_F(PushTest, AnEditAfterAnUpdateWhoseAnswerWasLostOutlivesTheNextFullSync)
{
    const QString document = rowId(2);
    device.run([](sql::Connection& c) { c.insert(newDocument(2, QStringLiteral("INV_1"))); });
    // The full sync pulls as well, so the device starts from a state it shares with the server.
    await(SyncService::instance().syncAndGetAll());
    ASSERT_EQ(stored<inventory_doc_info>(device, document).action, 0);

    device.run([](sql::Connection& c) {
        c.execute(QStringLiteral("UPDATE inventory_doc_info SET invoice_no = 'INV_2', action = 2"));
    });
    proxy.dropAnswers();
    await(SyncService::instance().syncInventory());
    proxy.passThrough();
    ASSERT_EQ(accounts.field(QStringLiteral("inventory_doc_info"), document, "invoice_no"), QStringLiteral("INV_2"));
    // The server already has INV_2 while the device still counts the update as unsent.
    ASSERT_EQ(stored<inventory_doc_info>(device, document).action, 2);

    // The action stays 2 and only the text moves on. The pull now meets INV_2 on the server and
    // INV_3 here; taking INV_2 for a colleague's newer change would throw the correction away.
    device.run(
        [](sql::Connection& c) { c.execute(QStringLiteral("UPDATE inventory_doc_info SET invoice_no = 'INV_3'")); });
    await(SyncService::instance().syncAndGetAll());
    const inventory_doc_info here = stored<inventory_doc_info>(device, document);
    EXPECT_EQ(here.invoiceNo, QStringLiteral("INV_3"));
    EXPECT_EQ(here.action, 0);
    EXPECT_EQ(accounts.field(QStringLiteral("inventory_doc_info"), document, "invoice_no"), QStringLiteral("INV_3"));
}

TEST_F(PushTest, ACreateWhoseIdAnotherCompanyHoldsLeavesTheirRecordAloneAndStaysPending)
{
    const QString taken = rowId(7);
    // The admin makes the record in the name of the second company's owner, under the id that the
    // first company's device uses next.
    accounts.server.admin("POST", QStringLiteral("/api/collections/inventory_doc_info/records"),
                          {{QStringLiteral("id"), taken},
                           {QStringLiteral("dc_no"), QStringLiteral("THEIRS")},
                           {QStringLiteral("user_id"), accounts.stranger}});
    device.run([](sql::Connection& c) { c.insert(newDocument(7, QStringLiteral("INV_1"))); });
    await(SyncService::instance().syncInventory());

    // The pushed row carries DOC_7, so THEIRS shows that the record was not overwritten, and
    // user_id shows that it did not change hands.
    EXPECT_EQ(accounts.field(QStringLiteral("inventory_doc_info"), taken, "dc_no"), QStringLiteral("THEIRS"));
    EXPECT_EQ(
        accounts.records(QStringLiteral("inventory_doc_info")).value(taken).value(QStringLiteral("user_id")).toString(),
        accounts.stranger);
    // The row must not count as sent: its data is nowhere on the server.
    EXPECT_EQ(stored<inventory_doc_info>(device, taken).action, 1);
}

TEST_F(PushTest, AnAnswerThatIsNotTheRecordLeavesEveryRowPendingTellsTheUserAndTheNextGoodSyncSendsThem)
{
    device.run([](sql::Connection& c) {
        for (int n = 1; n <= 10; ++n)
            c.insert(newClient(n, QStringLiteral("Buyer %1").arg(n)));
    });
    // Counts only rows waiting as creates, so a row wrongly marked as sent, or turned into an
    // update, lowers the number.
    const auto pendingClients = [&] {
        return device.run([](sql::Connection& c) {
            return c.queryValue(QStringLiteral("SELECT COUNT(*) FROM client_info WHERE action = 1")).toInt();
        });
    };

    struct Case {
        const char* what;
        QByteArray contentType;
        QByteArray body;
    };
    // The answers come closer to a real one step by step. The third has the right collection but
    // another record's id, the fourth names another collection, so a row may count as sent only
    // when both match.
    const QList<Case> cases{
        {"a captive portal's page", "text/html", "<html><body>Please sign in to the hotel network</body></html>"},
        {"JSON that is no record", "application/json", "{}"},
        {"another record", "application/json",
         R"({"id":"x00000000000001","collectionName":"client_info","name":"Other"})"},
        {"a record of another collection", "application/json",
         R"({"id":"r00000000000001","collectionName":"product_info"})"},
    };
    // The cases share the same ten rows. Each one relies on the case before having left them all
    // pending.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        proxy.answerWith(c.contentType, c.body);
        // A new spy for each case, so that a message from an earlier case cannot satisfy the
        // check.
        QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
        // Unlike a dropped answer, a false one makes the sync fail. The user is told of network
        // trouble, not of a refusal by the server.
        EXPECT_ANY_THROW(await(SyncService::instance().syncInventory()));
        EXPECT_EQ(pendingClients(), 10);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.first().first().toString(), ServerErrorMessage::network);
    }
    // The proxy answered in the server's place, so no create got through.
    EXPECT_TRUE(accounts.records(QStringLiteral("client_info")).isEmpty());

    proxy.passThrough();
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(pendingClients(), 0);
    const auto onServer = accounts.records(QStringLiteral("client_info"));
    ASSERT_EQ(onServer.size(), 10);
    EXPECT_EQ(onServer.value(rowId(10)).value(QStringLiteral("name")).toString(), QStringLiteral("Buyer 10"));
}

// A user without the client right adds a client, and a document too large for the server is
// saved: neither push can ever pass as it stands. Each is told once with the record it concerns,
// sent no more while it stays as it is, and sent again once it has changed.
TEST_F(PushTest, ARowTheServerRefusesForGoodIsToldOnceWithItsRecordAndSentAgainOnlyOnceChanged)
{
    // This user has a right for inventory and none for clients: the documents may pass, the client
    // may not.
    ServerAccounts::createUser(accounts.server, QStringLiteral("worker1"), accounts.first, 4,
                               {{QStringLiteral("inventory"), 15}});
    // Replaces the owner's session from SetUp, still through the proxy.
    ServerAccounts::signIn(proxy.baseUrl(), QStringLiteral("worker1"));
    inventory_doc_info large = newDocument(2, QStringLiteral("INV_1"));
    // The text around the note takes 11 characters, so details comes to 2,000,012 bytes, 12 more
    // than the limit named in the expected message.
    large.details = QStringLiteral("{\"note\":\"%1\"}").arg(QString(2'000'001, QLatin1Char('x')));
    device.run([&](sql::Connection& c) {
        c.insert(newClient(1, QStringLiteral("Buyer")));
        c.insert(large);
        c.insert(newDocument(3, QStringLiteral("INV_3")));
    });
    QStringList sent;
    proxy.onRequest([&](const QByteArray& method, const QByteArray& path) {
        // Reads are left out, since a pull asks for the same collections. In
        // /api/collections/client_info/records the part at index 3 is the collection, as index 0
        // is the empty text before the first slash.
        if (method != "GET")
            sent << QString::fromLatin1(path).section(u'/', 3, 3);
    });
    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);

    await(SyncService::instance().syncInventory());
    // Three rows, three requests: neither refusal stops the rows behind it or is retried within
    // the same sync.
    EXPECT_EQ(sent,
              (QStringList{QStringLiteral("client_info"), QStringLiteral("inventory_doc_info"),
                           QStringLiteral("inventory_doc_info")}));
    QStringList told;
    for (const QList<QVariant>& message : std::as_const(messages))
        told << message.first().toString();
    EXPECT_EQ(told,
              (QStringList{
                  QStringLiteral("The server refused the client \"Buyer\": ") + PushRefusal::noRight
                      + QStringLiteral(".") + PushRefusal::stays,
                  QStringLiteral("The server refused the document \"DOC_2\": details: The maximum allowed JSON "
                                 "size is 2000000 bytes.")
                      + PushRefusal::stays,
              }));
    // The refused rows keep their action, so they still count as unsent although the next syncs
    // pass them over.
    EXPECT_EQ(stored<client_info>(device, rowId(1)).action, 1);
    EXPECT_EQ(stored<inventory_doc_info>(device, rowId(2)).action, 1);
    EXPECT_EQ(stored<inventory_doc_info>(device, rowId(3)).action, 0) << "the others go on";

    // Both records start empty again, so whatever they hold after the next two syncs was caused by
    // those syncs.
    sent.clear();
    messages.clear();
    await(SyncService::instance().syncInventory());
    await(SyncService::instance().syncAndGetAll());
    EXPECT_TRUE(sent.isEmpty()) << sent.join(u',').toStdString();
    EXPECT_TRUE(messages.isEmpty());

    // Without details document 2 fits. The new client name changes the row but not the missing
    // right, so that row earns one more attempt and one more refusal.
    device.run([](sql::Connection& c) {
        c.execute(QStringLiteral("UPDATE inventory_doc_info SET details = NULL WHERE id = ?"), {rowId(2)});
        c.execute(QStringLiteral("UPDATE client_info SET name = 'Buyer Ltd'"));
    });
    await(SyncService::instance().syncInventory());
    EXPECT_EQ(sent, (QStringList{QStringLiteral("client_info"), QStringLiteral("inventory_doc_info")}));
    // One message, for the client under its new name. The assertion also guards the first() below
    // against an empty list.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(
        messages.first().first().toString().startsWith(QStringLiteral("The server refused the client \"Buyer Ltd\"")));
    EXPECT_EQ(stored<inventory_doc_info>(device, rowId(2)).action, 0);
    EXPECT_TRUE(accounts.records(QStringLiteral("client_info")).isEmpty());
}

// The widest status row a batch can have: every piece at the last stage with the widest measure
// there is. Its measures are its larger array, 25 bytes a piece.
TEST_F(PushTest, TheWidestStatusRowOfTheLargestBatchReachesTheServer)
{
    const double widest = std::numeric_limits<double>::lowest();
    // If rounding changed the value, its text could become shorter and the row would no longer be
    // the widest.
    ASSERT_EQ(PieceArrays::roundMeasure(widest), widest);
    ASSERT_EQ(PieceArrays::unitValueToJson({widest, widest}),
              QStringLiteral("[-1.7976931348623157e+308,-1.7976931348623157e+308]"));
    const inventory_status_info row{
        rowId(1),  PieceArrays::statesMapToJson(QList<Stages>(PieceArrays::maxPieces, Stages::saleReturn)),
        1,         PieceArrays::unitValueToJson(QList<double>(PieceArrays::maxPieces, widest)),
        0.0,       QString(),
        may1,      1,
        QString(), rowId(1)};
    // Each measure takes 24 characters and a comma or bracket, so n pieces take 25n + 1. The bound
    // is 1,333,333, which leaves room for 53,333 pieces at most. Raising maxPieces beyond that
    // fails here.
    EXPECT_LT(row.unitValue.size(), 2'000'000 * 2 / 3) << "a third of the server's field left free";
    device.run([&](sql::Connection& c) { c.insert(row); });
    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    await(SyncService::instance().syncInventory());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(stored<inventory_status_info>(device, rowId(1)).action, 0);
    const QJsonObject onServer =
        accounts.server.admin("GET", QStringLiteral("/api/collections/inventory_status_info/records/") + rowId(1));
    // The count shows that the array arrived whole and not cut short.
    EXPECT_EQ(onServer.value(QStringLiteral("unit_value")).toArray().size(), PieceArrays::maxPieces);
}
