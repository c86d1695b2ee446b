#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/dispatch_pref.h"
#include "app/database/models/preference_db.h"
#include "fixtures/await.h"
#include "fixtures/company_devices.h"
#include "fixtures/device_store.h"
#include "platform/pocketbase/record_service.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What one station records offline: a new product S_002 and a production batch T-1 of it,
// every row waiting for its create. `tag` keeps the ids of the two stations apart.
void recordBatch(const QString& tag)
{
    const QString product = tag + QStringLiteral("product0000");
    const QString doc = tag + QStringLiteral("document000");
    const QString batch = tag + QStringLiteral("batch000000");
    const QDateTime day = QDateTime::fromSecsSinceEpoch(1714521600);
    onDevice([&](sql::Connection& c) {
        c.insert(product_info{
            product, QStringLiteral("Bolt ") + tag, QStringLiteral("S_002"), {}, true, 1, 1, 1, 1, day, {}, {}});
        c.insert(inventory_doc_info{doc, day, 2, QStringLiteral("DOC_") + tag, {}, {}, {}, {}, 1, {}});
        c.insert(inventory_info{batch, QStringLiteral("T-1"), 1, product, doc});
        c.insert(inventory_status_info{tag + QStringLiteral("status00000"), QStringLiteral("[3,3]"), 0,
                                       QStringLiteral("[1.0,1.0]"), 0.0, QStringLiteral("Created"), day, 1, batch,
                                       tag + QStringLiteral("status00000")});
    });
}

struct Held {
    QStringList products; // "code owner-tag", sorted
    QStringList batches; // "number product-tag", sorted
    int statuses = 0;
    int pending = 0;
    bool operator==(const Held&) const = default;
};

Held heldHere()
{
    return onDevice([](sql::Connection& c) {
        Held held;
        for (const product_info& p : c.select<product_info>(QStringLiteral("1")))
            held.products << p.code + QLatin1Char(' ') + p.id.left(4);
        for (const inventory_info& b : c.select<inventory_info>(QStringLiteral("1")))
            held.batches << b.batchNo + QLatin1Char(' ') + b.productId.left(4);
        held.statuses = int(c.select<inventory_status_info>(QStringLiteral("1")).size());
        held.pending = c.queryValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM product_info WHERE action > 0) + "
                                                   "(SELECT COUNT(*) FROM inventory_info WHERE action > 0)"))
                           .toInt();
        held.products.sort();
        held.batches.sort();
        return held;
    });
}

std::string describe(const Held& held)
{
    return (held.products.join(QStringLiteral(", ")) + QStringLiteral(" | ") + held.batches.join(QStringLiteral(", "))
            + QStringLiteral(" | statuses %1, pending %2").arg(held.statuses).arg(held.pending))
        .toStdString();
}

// The first station records T-1 and syncs; the second, in use now, records its own T-1 offline.
void secondStationRecordsTheNumberTheFirstHasSent(CompanyDevices& devices)
{
    devices.use(0);
    recordBatch(QStringLiteral("aaaa"));
    await(SyncService::instance().syncAndGetAll());
    devices.use(1);
    recordBatch(QStringLiteral("bbbb"));
}

class UniqueNumbersSync : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
};

} // namespace

// Two stations make the same product code and batch number offline. Whichever reaches the
// server second, by a full sync (its pull meets the other's records first) or by the push a
// screen starts after a save (the server refuses its create), renumbers its own records, says
// so, and sends them; after both have synced both hold both records under distinct numbers.
TEST_F(UniqueNumbersSync, TheSecondStationRenumbersItsOwnRecordsAndBothEndWithBoth)
{
    struct Case {
        const char* name;
        int first;
        bool secondPushesOnly; // the second station's screen pushes before any pull
    };
    for (const Case& k : {Case{"owner first, full sync", 0, false}, Case{"worker first, full sync", 1, false},
                          Case{"owner first, push only", 0, true}, Case{"worker first, push only", 1, true}}) {
        SCOPED_TRACE(k.name);
        CompanyDevices devices;
        const int second = 1 - k.first;
        const QString tags[2] = {QStringLiteral("aaaa"), QStringLiteral("bbbb")};
        for (int d : {0, 1}) {
            devices.use(d);
            recordBatch(tags[d]);
        }

        devices.use(k.first);
        await(SyncService::instance().syncAndGetAll());

        devices.use(second);
        QSignalSpy messages(&SyncService::instance(), &SyncService::userMessage);
        if (k.secondPushesOnly) {
            await(SyncService::instance().syncProduct());
            await(SyncService::instance().syncInventory());
        }
        await(SyncService::instance().syncAndGetAll());
        QStringList told;
        for (const QList<QVariant>& message : messages)
            told << message.first().toString();
        EXPECT_TRUE(told.contains(QStringLiteral(
            "Product S_002 was renumbered S_003: another device had used its number first. Print its labels again.")))
            << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral(
            "Batch T-1 was renumbered T-1A: another device had used its number first. Print its labels again.")))
            << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(told.join(QLatin1Char('\n')).contains(QStringLiteral("skipped")));

        devices.use(k.first);
        await(SyncService::instance().syncAndGetAll());

        const Held expected{{QStringLiteral("S_002 ") + tags[k.first], QStringLiteral("S_003 ") + tags[second]},
                            {QStringLiteral("T-1 ") + tags[k.first], QStringLiteral("T-1A ") + tags[second]},
                            2,
                            0};
        Held sorted = expected;
        sorted.products.sort();
        sorted.batches.sort();
        for (int d : {k.first, second}) {
            devices.use(d);
            const Held held = heldHere();
            EXPECT_EQ(held, sorted) << "device " << d << ": " << describe(held);
        }
        const auto onServer =
            await(PocketBaseService::instance().pb().collection(QStringLiteral("inventory_info")).getFullList());
        EXPECT_EQ(onServer.size(), 2);
    }
}

// The server itself refuses a second record of a number within a company, and only within it.
TEST_F(UniqueNumbersSync, TheServerRefusesATakenNumberOfTheSameCompanyOnly)
{
    CompanyDevices devices;
    const QString other = ServerAccounts::createCompany(devices.server, QStringLiteral("Other"));
    ServerAccounts::createUser(devices.server, QStringLiteral("owner2"), other, 0);
    const auto create = [&](const QString& id, const QString& number) {
        const QString user = PocketBaseService::instance().pb().authStore().model()->id;
        return await(PocketBaseService::instance()
                         .pb()
                         .collection(QStringLiteral("inventory_info"))
                         .create(QJsonObject{{QStringLiteral("id"), id},
                                             {QStringLiteral("user_id"), user},
                                             {QStringLiteral("batch_no"), number}}));
    };
    devices.use(0);
    create(QStringLiteral("batch0000000001"), QStringLiteral("T-1"));
    devices.use(1);
    EXPECT_THROW(create(QStringLiteral("batch0000000002"), QStringLiteral("T-1")), pb::ClientException);
    EXPECT_NO_THROW(create(QStringLiteral("batch0000000003"), QStringLiteral("T-2")));
    ServerAccounts::signIn(devices.server, QStringLiteral("owner2"));
    EXPECT_NO_THROW(create(QStringLiteral("batch0000000004"), QStringLiteral("T-1")));
}

// The second station had begun a dispatch of its batch's pieces and left it unsaved: once its
// batch is renumbered, the entry names the pieces by the new number, not the other station's
// batch that holds the old one; a piece of another batch whose number starts alike stays.
TEST_F(UniqueNumbersSync, RenumberingABatchRenamesItsPiecesInTheUnsavedDispatchEntry)
{
    CompanyDevices devices;
    secondStationRecordsTheNumberTheFirstHasSent(devices);
    const QStringList pieces{QStringLiteral("T-1-2"), QStringLiteral("T-10-1")};
    const DispatchPref unsaved{QDateTime::fromSecsSinceEpoch(1714521600), pieces, {}, {}, {}, {}, {}, {}};
    await(PreferenceDB::instance().putString(Preferences::unsavedDispatchBatch, unsaved.toJsonString()));
    await(SyncService::instance().syncAndGetAll());

    ASSERT_TRUE(heldHere().batches.contains(QStringLiteral("T-1A bbbb"))) << describe(heldHere());
    const std::optional<DispatchPref> entry = await(DispatchPref::fromPref());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->batches, (QStringList{QStringLiteral("T-1A-2"), QStringLiteral("T-10-1")}));
}

// The second station's batch number was composed from its specification values ("T-" and "1"
// ticked, a note not): once renumbered, the values compose the new number on both stations, so
// the batch maker given them again makes the number the batch holds.
TEST_F(UniqueNumbersSync, RenumberingABatchRewritesTheSpecificationsThatComposeItsNumber)
{
    CompanyDevices devices;
    secondStationRecordsTheNumberTheFirstHasSent(devices);
    const QString batch = QStringLiteral("bbbbbatch000000");
    onDevice([&](sql::Connection& c) {
        // (value, ticked) per schema, in row order; ids of 15 letters, as the server's.
        const std::pair<const char*, bool> values[] = {{"T-", true}, {"1", true}, {"1", false}};
        for (int i = 0; i < 3; ++i) {
            const QString schema = QStringLiteral("bbbbschema0000%1").arg(i);
            c.insert(batch_specification_schema_info{schema, QStringLiteral("Part %1").arg(i), {}, 1, 1, 1, false});
            c.insert(batch_specification_info{QStringLiteral("bbbbspecvalue0%1").arg(i),
                                              QString::fromLatin1(values[i].first), 1, values[i].second, i, batch,
                                              schema});
        }
    });
    await(SyncService::instance().syncAndGetAll());
    ASSERT_TRUE(heldHere().batches.contains(QStringLiteral("T-1A bbbb"))) << describe(heldHere());

    const auto valuesHere = [&] {
        return onDevice([&](sql::Connection& c) {
            QStringList values;
            for (const batch_specification_info& row :
                 c.select<batch_specification_info>(QStringLiteral("inventory_id = ? ORDER BY \"order\""), {batch}))
                values << row.value + (row.selected ? QStringLiteral("+") : QString());
            return values;
        });
    };
    const QStringList expected{QStringLiteral("T-+"), QStringLiteral("1A+"), QStringLiteral("1")};
    EXPECT_EQ(valuesHere(), expected);
    devices.use(0);
    await(SyncService::instance().syncAndGetAll());
    EXPECT_EQ(valuesHere(), expected) << "the station that kept T-1";
}
