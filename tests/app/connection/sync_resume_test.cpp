#include "app/connection/sync_service.h"
#include "app/connection/pocketbase_service.h"
#include "app/connection/pull_slices.h"
#include "app/connection/synced_table.h"
#include "app/database/models/preference_db.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/intercepting_proxy.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <random>

namespace {

// The tables seeded on the server, with how many records each: status rows and batch values are
// pulled side by side, after the batches they name.
struct SeededTable {
    const char* name;
    int records;
    const char* columns;
    const char* values; // per record number i
};

const SeededTable seeded[] = {
    {"inventory_info", 600, "product_id, batch_no, inventory_doc_id", "'p1', printf('B-%d', i), 'd1'"},
    {"inventory_status_info", 2300, "date, note, parent_status_Id, unit, used, unit_value, states_map, inventory_id",
     "'2024-05-01 04:50:30.000Z', 'Created', printf('r%014d', i), 1, 0, '[1.5, 2.0, 0.5]', '[1,1,3]', printf('r%014d', "
     "i / 4)"},
    {"batch_specification_info", 1700, "value, schema_id, inventory_id, selected, \"order\"",
     "printf('V%d', i), 'schema1', printf('r%014d', i / 3), 0, i"},
};

// Records written straight into the stopped server's database, seven to each `updated`, so
// that records sharing a time fall on both sides of a page's end.
void seed(PocketBaseServer& server, const QString& userId, const QString& companyId,
          const QList<SeededTable>& tables = QList<SeededTable>(std::begin(seeded), std::end(seeded)))
{
    server.stop();
    QString sql = QStringLiteral("BEGIN;");
    for (const SeededTable& table : tables) {
        // Named slots, not QString::arg: the statement's own printf and strftime patterns hold '%'.
        sql += QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < COUNT) "
                              "INSERT INTO TABLE (id, created, updated, user_id, company_id, isdeleted, COLUMNS) "
                              "SELECT printf('r%014d', i), '2024-05-01 00:00:00.000Z', "
                              "strftime('%Y-%m-%d %H:%M:%S', 1714521600 + i / 7, 'unixepoch') || '.000Z', 'USER', "
                              "'COMPANY', 0, VALUES FROM n;")
                   .replace(QStringLiteral("COUNT"), QString::number(table.records))
                   .replace(QStringLiteral("TABLE"), QLatin1String(table.name))
                   .replace(QStringLiteral("COLUMNS"), QLatin1String(table.columns))
                   .replace(QStringLiteral("USER"), userId)
                   .replace(QStringLiteral("COMPANY"), companyId)
                   .replace(QStringLiteral("VALUES"), QLatin1String(table.values));
    }
    sql += QStringLiteral("COMMIT;");
    server.sql(sql);
    server.start();
}

// Every row the device's store inserts or overwrites, logged beside it by the engine itself. A
// status row moved to another place among the rows of its millisecond (StatusRowPlaces) is not
// stored again.
void logStoredRows(EncryptedStore& device, const QList<SeededTable>& tables)
{
    device.run([tables](sql::Connection& c) {
        c.execute(QStringLiteral("CREATE TEMP TABLE stored (tbl TEXT, id TEXT, how TEXT)"));
        for (const SeededTable& table : tables) {
            for (const char* how : {"INSERT", "UPDATE"}) {
                const bool update = QLatin1String(how) == QLatin1String("UPDATE");
                c.executeScript(QStringLiteral("CREATE TEMP TRIGGER stored_%1_%2 AFTER %2 ON main.%1 %3 BEGIN "
                                               "INSERT INTO stored VALUES ('%1', NEW.id, '%2'); END;")
                                    .arg(QLatin1String(table.name), QLatin1String(how),
                                         update ? QStringLiteral("WHEN OLD.rowid = NEW.rowid") : QString()));
            }
        }
    });
}

// How many rows of `table` the device holds, and how many times rows were inserted and
// overwritten there (of the rows of `ids` only, when given).
struct StoredCounts {
    int rows = 0;
    int inserts = 0;
    int updates = 0;
};

StoredCounts storedCounts(EncryptedStore& device, const char* table, const QString& idsCondition = QStringLiteral("1"))
{
    const QString name = QLatin1String(table);
    return device.run([name, idsCondition](sql::Connection& c) {
        const QVariantList binds{name};
        const QString of =
            QStringLiteral("SELECT COUNT(*) FROM stored WHERE tbl = ? AND how = '%1' AND ") + idsCondition;
        return StoredCounts{c.queryValue(QStringLiteral("SELECT COUNT(*) FROM main.%1").arg(name)).toInt(),
                            c.queryValue(of.arg(QStringLiteral("INSERT")), binds).toInt(),
                            c.queryValue(of.arg(QStringLiteral("UPDATE")), binds).toInt()};
    });
}

QString sqlText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("\'\'")) + QLatin1Char('\'');
}

// The server's ids of `table` after `from` (none: from the start) up to `upTo`, in the order of
// `updated` and id, where a bookmark without an id stands before every record of its moment.
QSet<QString> serverIdsBetween(PocketBaseServer& server, const char* table, const std::optional<PullBookmark>& from,
                               const PullBookmark& upTo)
{
    const QString end = sqlText(upTo.updated);
    QString condition = upTo.id.isEmpty()
        ? QStringLiteral("updated < %1").arg(end)
        : QStringLiteral("(updated < %1 OR (updated = %1 AND id <= %2))").arg(end, sqlText(upTo.id));
    if (from) {
        const QString start = sqlText(from->updated);
        condition += from->id.isEmpty()
            ? QStringLiteral(" AND updated >= %1").arg(start)
            : QStringLiteral(" AND (updated > %1 OR (updated = %1 AND id > %2))").arg(start, sqlText(from->id));
    }
    const QStringList ids =
        server.sql(QStringLiteral("SELECT id FROM %1 WHERE %2;").arg(QLatin1String(table), condition))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(ids.begin(), ids.end());
}

// What a pull's stored bookmarks promise: every server record up to the table's bookmark, and
// from each slice's start up to where that slice stands, is on the device. A bookmark ahead of a
// record not stored would pass it over for good.
void expectNothingPassedOver(PocketBaseServer& server, EncryptedStore& device, const char* table)
{
    const Preferences key = *SyncedTables::byCollection(QLatin1String(table))->timeKey;
    const PullSlices plan = PullSlices::fromText(
        device.run([key](sql::Connection& c) { return PreferenceDB::getString(c, key); }).value_or(QString()));
    QSet<QString> due = serverIdsBetween(server, table, std::nullopt, plan.bookmark());
    PullBookmark start = plan.bookmark();
    for (const PullSlice& slice : plan.slices()) {
        due += serverIdsBetween(server, table, start, slice.at);
        start = slice.until;
    }
    const QString name = QLatin1String(table);
    const QStringList stored = device.run([name](sql::Connection& c) {
        QStringList ids;
        c.readEach(QStringLiteral("SELECT id FROM main.%1").arg(name), {},
                   [&](const sql::ResultRow& row) { ids << row.text(0); });
        return ids;
    });
    const QSet<QString> missing = due - QSet<QString>(stored.begin(), stored.end());
    EXPECT_TRUE(missing.isEmpty()) << table << ": " << missing.size() << " records behind its bookmarks are not stored";
}

// Whether a request asks for a page of a seeded table's records (not of its deletions).
const SeededTable* pageRequestOf(const QByteArray& method, const QByteArray& path)
{
    if (method != "GET" || path.contains("isdeleted"))
        return nullptr;
    for (const SeededTable& table : seeded)
        if (path.startsWith("/api/collections/" + QByteArray(table.name) + "/records?"))
            return &table;
    return nullptr;
}

} // namespace

TEST(SyncResume, APullInterruptedAtRandomPagesAndResumedStoresEveryRecordExactlyOnce)
{
    const unsigned seedValue = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seedValue));
    std::mt19937 random(seedValue);

    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    const QString owner = ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    seed(server, owner, company);
    EncryptedStore device;
    InterceptingProxy proxy(server.baseUrl());
    ServerAccounts::signIn(proxy.baseUrl(), QStringLiteral("owner1"));

    logStoredRows(device, QList<SeededTable>(std::begin(seeded), std::end(seeded)));

    int pageRequests = 0;
    int pageRequestsOfTable = 0;
    const SeededTable* chosenTable = nullptr;
    int chosenPage = 0;
    const auto chooseFailure = [&] {
        chosenTable = &seeded[std::uniform_int_distribution<int>(0, 2)(random)];
        chosenPage =
            std::uniform_int_distribution<int>(1, chosenTable->records / SyncService::pullPageSize + 1)(random);
        pageRequestsOfTable = 0;
    };
    bool interrupted = false;
    bool stopped = false;
    // A page answered with 500.
    proxy.failWhen([&](const QByteArray& method, const QByteArray& path) {
        const SeededTable* table = pageRequestOf(method, path);
        const bool fails = chosenTable && table == chosenTable && ++pageRequestsOfTable == chosenPage;
        interrupted = interrupted || fails;
        return fails;
    });
    // The server stopped as a page request arrives.
    int stopAt = 0;
    proxy.onRequest([&](const QByteArray& method, const QByteArray& path) {
        if (pageRequestOf(method, path) && ++pageRequests == stopAt) {
            server.stop();
            interrupted = stopped = true;
        }
    });

    QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
    int interruptions = 0;
    for (int interruption = 0; interruption < 4; ++interruption) {
        if (interruption % 2 == 0) {
            chooseFailure();
        } else {
            chosenTable = nullptr;
            pageRequests = 0;
            stopAt = std::uniform_int_distribution<int>(1, 10)(random);
        }
        messages.clear();
        interrupted = false;
        await(SyncService::instance().syncAndGetAll());
        // A later interruption may come after the pull has already ended.
        if (interrupted) {
            ++interruptions;
            EXPECT_FALSE(messages.isEmpty()) << "interruption " << interruption << " was reported";
        }
        stopAt = 0;
        for (const SeededTable& table : seeded)
            expectNothingPassedOver(server, device, table.name);
        if (stopped)
            server.start();
        stopped = false;
    }
    ASSERT_GE(interruptions, 1);
    chosenTable = nullptr;
    messages.clear();
    await(SyncService::instance().syncAndGetAll());
    EXPECT_TRUE(messages.isEmpty()) << messages.first().first().toString().toStdString();

    for (const SeededTable& table : seeded) {
        const StoredCounts counts = storedCounts(device, table.name);
        EXPECT_EQ(counts.rows, table.records) << table.name << ": every record is stored";
        EXPECT_EQ(counts.inserts, table.records) << table.name << ": each once";
        EXPECT_EQ(counts.updates, 0) << table.name << ": none stored again";
    }
    PocketBaseService::resetInstance();
}

// A table of status rows, cut into slices when it is large, whose records the server changes as
// the slices set out or while the sync is interrupted after the cut: records already fetched or
// stored, one still ahead of its slice, and every record of the last two slices, which then walk
// nothing. Every record ends on the device once, the changed ones at their new values (an old
// copy fetched before the change never lands after the new one), and the slices are gone from the
// bookmark. A table smaller than one page is pulled as it always was, with no request to cut it.
TEST(SyncSlices, RecordsChangedDuringACutSyncEndAtTheirNewValuesAndEmptiedSlicesWalkNothing)
{
    struct Case {
        const char* name;
        int records;
        bool interrupted; // the server stops as the slices set out, and the sync is run again
        bool cut;
    };
    const Case cases[] = {
        {"a table smaller than one page", 300, false, false},
        {"records changed as the slices set out", 2400, false, true},
        {"records changed while the cut sync is interrupted", 2400, true, true},
    };
    // Records 1-5 lie on the first page, fetched before the cut; 1,200 in the second slice; from
    // 1,449 on, every record of the third and fourth slices (cut evenly in time from the first
    // page's last record, second 71 of the seeded ones, to the last, second 342).
    const QString changed =
        QStringLiteral("(id <= 'r00000000000005' OR id = 'r00000000001200' OR id > 'r00000000001448')");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        PocketBaseServer server;
        const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
        const QString owner = ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
        const SeededTable statuses{seeded[1].name, test.records, seeded[1].columns, seeded[1].values};
        seed(server, owner, company, {statuses});
        EncryptedStore device;
        logStoredRows(device, {statuses});
        InterceptingProxy proxy(server.baseUrl());
        ServerAccounts::signIn(proxy.baseUrl(), QStringLiteral("owner1"));

        int probes = 0;
        int sliceRequests = 0;
        proxy.onRequest([&](const QByteArray& method, const QByteArray& path) {
            const QString request = QUrl::fromPercentEncoding(path);
            if (method != "GET"
                || !request.startsWith(QStringLiteral("/api/collections/inventory_status_info/records?"))
                || request.contains(QStringLiteral("isdeleted")))
                return;
            if (request.contains(QStringLiteral("perPage=1&")))
                ++probes;
            if (!request.contains(QStringLiteral("id <=")) || sliceRequests++ > 0)
                return;
            if (test.interrupted)
                server.stop();
            server.sql(QStringLiteral("UPDATE inventory_status_info SET note = 'Changed', "
                                      "updated = strftime('%Y-%m-%d %H:%M:%f', 'now') || 'Z' WHERE ")
                       + changed + QLatin1Char(';'));
        });
        QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
        await(SyncService::instance().syncAndGetAll());
        if (test.interrupted) {
            EXPECT_FALSE(messages.isEmpty()) << "the interruption was reported";
            expectNothingPassedOver(server, device, statuses.name);
            server.start();
            messages.clear();
            await(SyncService::instance().syncAndGetAll());
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.first().first().toString().toStdString();
        EXPECT_EQ(probes > 0, test.cut) << "the table was cut into slices";
        EXPECT_EQ(sliceRequests > 0, test.cut);

        const StoredCounts all = storedCounts(device, statuses.name);
        const int changedRecords = test.cut ? 5 + 1 + test.records - 1448 : 0;
        const StoredCounts unchanged =
            storedCounts(device, statuses.name, test.cut ? QStringLiteral("NOT ") + changed : QStringLiteral("1"));
        EXPECT_EQ(all.rows, test.records) << "every record is stored";
        EXPECT_EQ(unchanged.inserts, test.records - changedRecords) << "each unchanged record once";
        EXPECT_EQ(unchanged.updates, 0) << "none stored again";
        const int atNewValue = device.run([](sql::Connection& c) {
            return c
                .queryValue(QStringLiteral("SELECT COUNT(*) FROM main.inventory_status_info WHERE note = 'Changed'"))
                .toInt();
        });
        EXPECT_EQ(atNewValue, changedRecords) << "every changed record at its new value";
        const QString bookmark = device.run([](sql::Connection& c) {
            return PreferenceDB::getString(c, Preferences::lastSyncInventoryStatus).value_or(QString());
        });
        EXPECT_FALSE(bookmark.contains(QLatin1Char('\n'))) << "no slice is left: " << bookmark.toStdString();
        PocketBaseService::resetInstance();
    }
}

// The slices' text form and the rule it keeps: the table's bookmark stands at the first unfinished
// slice, whichever slices finish first, and the bookmark alone is left once all have finished.
TEST(PullSlices, TheTableBookmarkStaysAtTheFirstUnfinishedSliceWhicheverFinishesFirst)
{
    const auto at = [](int second, const char* id) {
        return PullBookmark{QStringLiteral("2025-03-01 10:00:%1.000Z").arg(second, 2, 10, QLatin1Char('0')),
                            QLatin1String(id)};
    };
    const PullBookmark start{QStringLiteral("2024-01-01 00:00:00"), QString()};
    // Four slices; an end before the one ahead of it is left out.
    PullSlices plan = PullSlices::cut(start, {at(10, "a"), at(20, ""), at(15, "x"), at(30, "c"), at(40, "d")});
    ASSERT_EQ(plan.slices().size(), 4);
    struct Step {
        PullBookmark until, to;
        PullBookmark bookmark; // the table's after the step
        int unfinished;
    };
    const Step steps[] = {
        {at(30, "c"), at(25, "k"), start, 4}, // a later slice moves: the table's bookmark stays
        {at(40, "d"), at(40, "d"), start, 3}, // the last one finishes first
        {at(10, "a"), at(5, "q"), at(5, "q"), 3}, // the first one moves: so does the bookmark
        {at(10, "a"), at(4, "z"), at(5, "q"), 3}, // never back
        {at(10, "a"), at(10, "a"), at(10, "a"), 2}, // it finishes: the next one's place
        {at(20, ""), at(29, "z"), at(25, "k"), 1}, // past its end is its end
        {at(30, "c"), at(30, "c"), at(40, "d"), 0}, // all done: the end of the last slice
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.to.toText().toStdString());
        plan.moveTo(step.until, step.to);
        const PullSlices read = PullSlices::fromText(plan.toText());
        EXPECT_EQ(read.bookmark(), step.bookmark);
        EXPECT_EQ(read.unfinished().size(), step.unfinished);
        EXPECT_EQ(read.toText(), plan.toText());
        EXPECT_EQ(PullBookmark::fromText(plan.toText()), step.bookmark) << "a reader of the bookmark alone";
    }
    EXPECT_EQ(plan.toText(), at(40, "d").toText());
    // Slices out of order, or not of the form, leave the bookmark alone.
    for (const char* broken : {"2025-03-01 10:00:05.000Z|a\n2025-03-01 10:00:05.000Z|a|2025-03-01 10:00:01.000Z|b",
                               "2025-03-01 10:00:05.000Z|a\nnot a slice",
                               "2025-03-01 10:00:05.000Z|a\n2025-03-01 10:00:01.000Z|a|2025-03-01 10:00:09.000Z|b"}) {
        const PullSlices read = PullSlices::fromText(QLatin1String(broken));
        EXPECT_TRUE(read.isEmpty()) << broken;
        EXPECT_EQ(read.bookmark(), at(5, "a"));
    }
}

// Even ends: apart in time across moments, apart in id within one (a bulk write), the last one
// the region's last record.
TEST(PullSlices, EvenEndsSplitTheTimeOrTheIdsOfOneMoment)
{
    const QString t = QStringLiteral("2025-03-01 10:00:00.000Z");
    const QList<PullBookmark> inTime = PullSlices::evenEnds(
        {t, QStringLiteral("a")}, {QStringLiteral("2025-03-01 10:00:04.000Z"), QStringLiteral("b")}, 4);
    EXPECT_EQ(inTime,
              (QList<PullBookmark>{{QStringLiteral("2025-03-01 10:00:01.000Z"), QString()},
                                   {QStringLiteral("2025-03-01 10:00:02.000Z"), QString()},
                                   {QStringLiteral("2025-03-01 10:00:03.000Z"), QString()},
                                   {QStringLiteral("2025-03-01 10:00:04.000Z"), QStringLiteral("b")}}));
    const QList<PullBookmark> inIds =
        PullSlices::evenEnds({t, QStringLiteral("s00000000000500")}, {t, QStringLiteral("s00000000200000")}, 2);
    ASSERT_EQ(inIds.size(), 2);
    EXPECT_EQ(inIds.first().updated, t);
    EXPECT_GT(inIds.first().id, QStringLiteral("s00000000000500"));
    EXPECT_LT(inIds.first().id, QStringLiteral("s00000000200000"));
    EXPECT_TRUE(inIds.first().id.startsWith(QStringLiteral("s000000001"))) << inIds.first().id.toStdString();
}

// A page of a slice that comes back shorter than asked but whole (a proxy or the server cut it):
// the slice asks again from its last record, and ends only on an empty page.
TEST(SyncSlices, APageCutShortOnItsWayEndsNoSliceAndEveryRecordIsStored)
{
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    const QString owner = ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    const SeededTable statuses{seeded[1].name, 1200, seeded[1].columns, seeded[1].values};
    seed(server, owner, company, {statuses});
    EncryptedStore device;
    logStoredRows(device, {statuses});
    InterceptingProxy proxy(server.baseUrl());
    ServerAccounts::signIn(proxy.baseUrl(), QStringLiteral("owner1"));

    int cut = 0;
    proxy.rewriteAnswers([&](const QByteArray& method, const QByteArray& path,
                             const QByteArray& body) -> std::optional<QByteArray> {
        const QString request = QUrl::fromPercentEncoding(path);
        if (method != "GET" || cut > 0 || !request.startsWith(QStringLiteral("/api/collections/inventory_status_info/"))
            || !request.contains(QStringLiteral("id <=")))
            return std::nullopt;
        QJsonObject page = QJsonDocument::fromJson(body).object();
        QJsonArray items = page.value(QStringLiteral("items")).toArray();
        if (items.size() < 100)
            return std::nullopt;
        for (cut = 0; cut < 75; ++cut)
            items.removeLast();
        page.insert(QStringLiteral("items"), items);
        return QJsonDocument(page).toJson(QJsonDocument::Compact);
    });
    await(SyncService::instance().syncAndGetAll());
    ASSERT_EQ(cut, 75) << "a slice's page was cut";
    const StoredCounts counts = storedCounts(device, statuses.name);
    EXPECT_EQ(counts.rows, statuses.records);
    EXPECT_EQ(counts.inserts, statuses.records) << "each once";
    PocketBaseService::resetInstance();
}
