/*
 * Exercises the PocketBase client from address building to live events. Apart from the first test,
 * each starts a server of its own, creates the "items" collection through the admin call, then
 * acts through a client and checks what comes back. await runs a client coroutine to its end
 * inside a plain test, and eventually waits for what arrives over the realtime stream. One test
 * puts a proxy between client and server to swap the answers. The server is declared before the
 * client, so it outlives it.
 */
#include "fixtures/await.h"
#include "fixtures/eventually.h"
#include "fixtures/intercepting_proxy.h"
#include "fixtures/pocketbase_server.h"
#include "platform/pocketbase/realtime_service.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pb;

namespace {

// A JWT whose payload expires at `exp` (seconds); the signature is not checked by the client.
QString tokenExpiringAt(qint64 exp)
{
    // The payload is base64url without padding, as a JWT needs; ordinary base64 could put +, / or
    // = into the token. The time goes in as a double, which holds second counts exactly.
    const QByteArray payload =
        QJsonDocument(QJsonObject{{QStringLiteral("exp"), double(exp)}}).toJson(QJsonDocument::Compact);
    return QStringLiteral("e30.")
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".sig");
}

// A collection "items" anyone may use, for exercising the client against the real server.
void createItems(PocketBaseServer& server)
{
    const QJsonObject field{{QStringLiteral("name"), QStringLiteral("title")},
                            {QStringLiteral("type"), QStringLiteral("text")}};
    // A maxSelect above 1 makes the field hold a list of file names, which is why the tests read
    // it with getListValue. The size limit is 5 * 1024 * 1024 bytes.
    const QJsonObject files{{QStringLiteral("name"), QStringLiteral("images")},
                            {QStringLiteral("type"), QStringLiteral("file")},
                            {QStringLiteral("options"),
                             QJsonObject{{QStringLiteral("maxSelect"), 5}, {QStringLiteral("maxSize"), 5242880}}}};
    server.admin("POST", QStringLiteral("/api/collections"),
                 {{QStringLiteral("name"), QStringLiteral("items")},
                  {QStringLiteral("type"), QStringLiteral("base")},
                  {QStringLiteral("schema"), QJsonArray{field, files}},
                  {QStringLiteral("listRule"), QString()},
                  {QStringLiteral("viewRule"), QString()},
                  {QStringLiteral("createRule"), QString()},
                  {QStringLiteral("updateRule"), QString()}});
}

} // namespace

TEST(PocketBaseClient, FileAddressesAndTheAuthorizationHeader)
{
    PocketBaseClient client(QUrl(QStringLiteral("http://127.0.0.1:8090/")));
    RecordModel record;
    record.id = QStringLiteral("r1");
    record.collectionId = QStringLiteral("c1");
    EXPECT_EQ(client.fileUrl(record, QStringLiteral("a b.png")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:8090/api/files/c1/r1/a%20b.png"));
    // A file address needs a file name and a record id; with either one missing the result is an
    // empty address, not a partial one.
    EXPECT_TRUE(client.fileUrl(record, QString()).isEmpty());
    record.id.clear();
    EXPECT_TRUE(client.fileUrl(record, QStringLiteral("x.png")).isEmpty());

    // A token that ran out ten seconds ago must not be sent; one with ten minutes left goes out as
    // stored, with no scheme word in front.
    client.authStore().save(tokenExpiringAt(QDateTime::currentSecsSinceEpoch() - 10), std::nullopt);
    EXPECT_FALSE(client.authStore().isValid());
    EXPECT_FALSE(client.request(QStringLiteral("/api/health")).hasRawHeader("Authorization"));
    client.authStore().save(tokenExpiringAt(QDateTime::currentSecsSinceEpoch() + 600), std::nullopt);
    EXPECT_EQ(client.request(QStringLiteral("api/health")).rawHeader("Authorization"),
              client.authStore().token().toUtf8());
    EXPECT_EQ(client.request(QStringLiteral("api/health")).rawHeader("Accept-Language"), QByteArray("en-US"));
    // The plus sign must go out as %2B, because servers commonly read a bare + in a query as a
    // space; a bare & would end the filter early.
    EXPECT_EQ(client.request(QStringLiteral("/api/x"), {{QStringLiteral("filter"), QStringLiteral("a+b = \"c&d\"")}})
                  .url()
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:8090/api/x?filter=a%2Bb%20%3D%20%22c%26d%22"));
}

TEST(PocketBaseClient, RecordsRoundTripAndFullListsPageBy500)
{
    PocketBaseServer server;
    createItems(server);
    PocketBaseClient client(server.baseUrl());
    auto& items = client.collection(QStringLiteral("items"));

    const RecordModel created = await(items.create({{QStringLiteral("title"), QStringLiteral("first")}}));
    EXPECT_EQ(created.collectionName, QStringLiteral("items"));
    EXPECT_EQ(created.getStringValue(QStringLiteral("title")), QStringLiteral("first"));
    EXPECT_TRUE(created.getListValue(QStringLiteral("images")).isEmpty());

    // Files only, no other field: the upload carries just the parts.
    const RecordModel withFile = await(items.update(
        created.id, {}, {FilePart{QStringLiteral("images"), QByteArray("\x89PNG-bytes"), QStringLiteral("p1.png")}}));
    ASSERT_EQ(withFile.getListValue(QStringLiteral("images")).size(), 1);
    EXPECT_EQ(withFile.getStringValue(QStringLiteral("title")), QStringLiteral("first"));

    for (int i = 1; i < 1000; ++i)
        server.admin("POST", QStringLiteral("/api/collections/items/records"),
                     {{QStringLiteral("title"), QStringLiteral("n%1").arg(i)}});

    struct Case {
        QString filter;
        int expected;
        int requests;
    };
    // The list ends at the first page that is not full. With 1000 records two full pages of 500
    // come first and a third request finds nothing; with 999 the second page holds 499 and ends it
    // after two requests.
    for (const Case& k : {Case{QString(), 1000, 3}, Case{QStringLiteral("title != \"first\""), 999, 2}}) {
        int requests = 0;
        auto counter = QObject::connect(&client.network(), &QNetworkAccessManager::finished, [&] { ++requests; });
        EXPECT_EQ(await(items.getFullList(k.filter)).size(), k.expected);
        // The lambda holds a reference to this round's counter, so it must be disconnected before
        // the counter goes out of scope.
        QObject::disconnect(counter);
        EXPECT_EQ(requests, k.requests) << k.filter.toStdString();
    }
    // The filter matches the 999 titles n1 to n999. At 300 a page that takes 4 pages, the last
    // with 99, so page 2 is full.
    const ResultList page = await(items.getList(2, 300, QStringLiteral("title ~ \"n\"")));
    EXPECT_EQ(page.page, 2);
    EXPECT_EQ(page.totalItems, 999);
    EXPECT_EQ(page.totalPages, 4);
    EXPECT_EQ(page.items.size(), 300);
}

// A full list is read page by page as any page is: an answer that is no page of records (a
// captive portal's page, a cache's note) fails instead of passing as an empty list.
TEST(PocketBaseClient, AFullListTakesOnlyPagesOfRecords)
{
    PocketBaseServer server;
    createItems(server);
    server.admin("POST", QStringLiteral("/api/collections/items/records"), {{QStringLiteral("title"), QStringLiteral("a")}});
    InterceptingProxy proxy(server.baseUrl());
    PocketBaseClient client(proxy.baseUrl());
    auto& items = client.collection(QStringLiteral("items"));

    struct Case {
        const char* what;
        QByteArray contentType;
        QByteArray body;
    };
    // The last two are valid JSON shaped partly like a page: a record without an id, and an empty
    // list without perPage. Taking either would hide missing data.
    const QList<Case> notPages{
        {"a captive portal's page", "text/html", "<html><body>Please sign in to the hotel network</body></html>"},
        {"a cache's note", "application/json", R"({"message":"cached"})"},
        {"items that are no records", "application/json", R"({"page":1,"perPage":500,"items":[{"title":"a"}]})"},
        {"no page size", "application/json", R"({"items":[]})"},
    };
    for (const Case& c : notPages) {
        SCOPED_TRACE(c.what);
        proxy.answerWith(c.contentType, c.body);
        EXPECT_THROW(await(items.getFullList()), UnexpectedAnswer);
    }
    proxy.answerWith("application/json", R"({"page":1,"perPage":500,"items":[{"id":"x00000000000001"}]})");
    EXPECT_EQ(await(items.getFullList({}, QStringLiteral("id"))).size(), 1) << "the id alone, when only it is asked for";
    // The same client and collection are used again, so an earlier bad answer must not leave them
    // unusable.
    proxy.passThrough();
    EXPECT_EQ(await(items.getFullList()).size(), 1);
}

TEST(PocketBaseClient, FailuresCarryStatusAndResponse)
{
    PocketBaseServer server;
    createItems(server);
    PocketBaseClient client(server.baseUrl());
    try {
        await(client.collection(QStringLiteral("items"))
                  .update(QStringLiteral("missing"), {{QStringLiteral("title"), QStringLiteral("x")}}));
        FAIL() << "an update of a missing record must fail";
    } catch (const ClientException& error) {
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_TRUE(error.response().contains(QStringLiteral("message")));
    }
    try {
        await(client.collection(QStringLiteral("users"))
                  .authWithPassword(QStringLiteral("nobody"), QStringLiteral("wrong-password")));
        FAIL() << "a wrong password must fail";
    } catch (const ClientException& error) {
        EXPECT_EQ(error.statusCode(), 400);
        EXPECT_TRUE(client.authStore().token().isEmpty());
    }

    // Stopped last, since the calls above need answers. With no HTTP answer the status is 0, and
    // the cause is found in networkError instead.
    server.stop();
    try {
        await(client.collection(QStringLiteral("items")).getList());
        FAIL() << "a stopped server must fail the request";
    } catch (const ClientException& error) {
        EXPECT_EQ(error.statusCode(), 0);
        EXPECT_EQ(error.networkError(), QNetworkReply::ConnectionRefusedError);
    }
}

TEST(PocketBaseClient, RealtimeEventsArriveAndSurviveAServerRestart)
{
    PocketBaseServer server;
    createItems(server);
    PocketBaseClient client(server.baseUrl());

    QList<QPair<QString, QString>> events; // action, title
    // Awaited before the record is created, so that the subscription stands by the time the event
    // is sent.
    await(client.collection(QStringLiteral("items")).subscribe(QStringLiteral("*"), [&](const RealtimeEvent& e) {
        events.append({e.action, e.record ? e.record->getStringValue(QStringLiteral("title")) : QString()});
    }));
    server.admin("POST", QStringLiteral("/api/collections/items/records"),
                 {{QStringLiteral("title"), QStringLiteral("live")}});
    ASSERT_TRUE(eventually([&] { return events.size() == 1; }));
    EXPECT_EQ(events.first(), qMakePair(QStringLiteral("create"), QStringLiteral("live")));

    // The spy must exist before the server stops, or an early reconnect would go uncounted.
    QSignalSpy reconnected(&client.realtime(), &RealtimeService::reconnected);
    server.stop();
    server.start();
    // The next record has to wait for this signal, as an event sent while no stream is open would
    // not arrive. The callback is not registered again, so its second event shows that the
    // subscription was restored too.
    ASSERT_TRUE(eventually([&] { return reconnected.count() == 1; })) << "the stream comes back by itself";
    server.admin("POST", QStringLiteral("/api/collections/items/records"),
                 {{QStringLiteral("title"), QStringLiteral("after")}});
    ASSERT_TRUE(eventually([&] { return events.size() == 2; }));
    EXPECT_EQ(events.last(), qMakePair(QStringLiteral("create"), QStringLiteral("after")));
}

// An event larger than the stream's bound is skipped and counted, not kept growing in memory;
// the events after it arrive as ever.
TEST(PocketBaseClient, ARealtimeEventOverItsBoundIsSkippedAndCounted)
{
    PocketBaseServer server;
    createItems(server);
    PocketBaseClient client(server.baseUrl());
    QStringList titles;
    await(client.collection(QStringLiteral("items")).subscribe(QStringLiteral("*"), [&](const RealtimeEvent& e) {
        titles.append(e.record ? e.record->getStringValue(QStringLiteral("title")).left(10) : QString());
    }));
    // The title alone is one byte over the bound (each x is one byte), so the whole event is over
    // it whatever surrounds the title.
    server.admin("POST", QStringLiteral("/api/collections/items/records"),
                 {{QStringLiteral("title"), QString(RealtimeService::maxEventBytes + 1, QLatin1Char('x'))}});
    server.admin("POST", QStringLiteral("/api/collections/items/records"),
                 {{QStringLiteral("title"), QStringLiteral("small")}});
    // The oversized record was created first, so once the small one arrives the big one has had
    // its turn; a list holding just "small" then shows that the callback never ran for it.
    ASSERT_TRUE(eventually([&] { return !titles.isEmpty(); }));
    EXPECT_EQ(titles, QStringList{QStringLiteral("small")});
    EXPECT_EQ(client.realtime().skippedEvents(), 1);
}
