#include "app/connection/pocketbase_service.h"
#include "app/connection/server_db_sync.h"
#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/client_db.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/inventory_status_db.h"
#include "app/database/models/product_db.h"
#include "app/database/models/server_record.h"
#include "app/database/on_db_listener.h"
#include "app/database/schema/image_info.h"
#include "app/database/schema/product_schema_info.h"
#include "app/database/schema/specification_info.h"
#include "app/domain/inventory_records/status_row_change.h"
#include "app/domain/unit_of_measures.h"
#include "app/utils/document_manager.h"
#include "fixtures/await.h"
#include "fixtures/company_devices.h"
#include "fixtures/device_store.h"
#include "fixtures/eventually.h"
#include "fixtures/told.h"
#include "platform/pocketbase/realtime_service.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <QHash>

#include <functional>

// A colleague deletes a record while this device's work not yet sent still uses it: the record
// stays here, is restored on the server when this user may, and the user is told which record.
namespace {

const QString clientId = QStringLiteral("client000000001");
const QString tray = QStringLiteral("product00000001");
const QString steel = QStringLiteral("product00000002");
const QString bracket = QStringLiteral("product00000003");
const QString wire = QStringLiteral("product00000004");
const QByteArray bracketPicture = QByteArrayLiteral("\xff\xd8 bracket picture");
const QString documentId = QStringLiteral("document0000001");
const QString batchId = QStringLiteral("batch0000000001");
const QString firstRow = QStringLiteral("status00000001a");
const QDateTime day = QDateTime(QDate(2024, 5, 2), QTime(12, 0), QTimeZone::utc());

// The owner's station holds customer Acme, the products Tray and Steel, and document DC-1 with
// batch T-1 of two trays in FG; and the product Bracket, with a specification, a bill-of-material
// line (half a metre of Wire) and a picture.
void seed()
{
    const QDateTime made = day.addDays(-1);
    onDevice([&](sql::Connection& c) {
        c.insert(client_info{clientId, QStringLiteral("Acme"), enumIndex(ClientType::customer), 1,
                             QStringLiteral("Street 1"), {}, QStringLiteral("Pune"), {}, {}, {}, {}, {}});
        c.insert(product_info{tray, QStringLiteral("Tray"), QStringLiteral("S_001"), std::nullopt, true,
                              enumIndex(ProductType::sales), 10, enumIndex(UnitCategory::individualUnits), 1, made,
                              std::nullopt, std::nullopt});
        c.insert(product_info{steel, QStringLiteral("Steel"), QStringLiteral("P_001"), std::nullopt, true,
                              enumIndex(ProductType::purchase), 1, enumIndex(UnitCategory::weight), 1, made,
                              std::nullopt, std::nullopt});
        c.insert(product_info{bracket, QStringLiteral("Bracket"), QStringLiteral("S_002"), std::nullopt, true,
                              enumIndex(ProductType::sales), 10, enumIndex(UnitCategory::individualUnits), 1, made,
                              std::nullopt, std::nullopt});
        c.insert(product_info{wire, QStringLiteral("Wire"), QStringLiteral("P_002"), std::nullopt, true,
                              enumIndex(ProductType::purchase), 1, enumIndex(UnitCategory::length), 1, made,
                              std::nullopt, std::nullopt});
        c.insert(specification_info{QStringLiteral("bracketspec0001"), QStringLiteral("Colour"), QStringLiteral("Blue"),
                                    1, bracket});
        c.insert(product_schema_info{QStringLiteral("bracketline0001"), 0.5, 0, 1, bracket, wire});
        c.insert(image_info{QStringLiteral("bracketpict0001"), bracketPicture, {}, 1, bracket});
        c.insert(inventory_doc_info{documentId, made, enumIndex(DocTypes::internal), QStringLiteral("DC-1"),
                                    std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, std::nullopt});
        c.insert(inventory_info{batchId, QStringLiteral("T-1"), 1, tray, documentId});
        c.insert(inventory_status_info{firstRow, QStringLiteral("[4,4]"), 0, QStringLiteral("[1.0,1.0]"), 0.0,
                                       QStringLiteral("Created"), made, 1, batchId, firstRow});
    });
}

// ... and both stations have synced it; the second one is in use.
void seedOnBoth(CompanyDevices& devices)
{
    devices.use(0);
    seed();
    syncHere();
    devices.use(1);
    syncHere();
}

// This device's work, offline: a dispatch note to Acme.
void dispatchToAcme()
{
    onDevice([](sql::Connection& c) {
        c.insert(inventory_doc_info{QStringLiteral("dispatch0000001"), day, enumIndex(DocTypes::outward),
                                    QStringLiteral("DC-2"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1,
                                    clientId});
    });
}

// ... a new document holding one new batch, in its first row.
struct NewBatch {
    QString document;
    DocTypes type;
    QString number;
    QString batch;
    QString batchNo;
    QString product;
    QString row;
    QString stages;
    int unit;
    QString measures;
};

void makeBatchHere(const NewBatch& b)
{
    onDevice([&](sql::Connection& c) {
        c.insert(inventory_doc_info{b.document, day, enumIndex(b.type), b.number, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, 1, std::nullopt});
        c.insert(inventory_info{b.batch, b.batchNo, 1, b.product, b.document});
        InventoryStatusDB::addInventoryStatus(c, {inventory_status_info{b.row, b.stages, b.unit, b.measures, 0.0,
                                                                        QStringLiteral("Created"), day, 1, b.batch,
                                                                        b.row}});
    });
}

// ... a receipt of 6 kg of Steel, batch M-1.
void receiveSteel()
{
    makeBatchHere({QStringLiteral("receipt00000001"), DocTypes::inward, QStringLiteral("DC-3"),
                   QStringLiteral("steelbatch00001"), QStringLiteral("M-1"), steel, QStringLiteral("steelrow0000001"),
                   QStringLiteral("[15]"), 2, QStringLiteral("[6.0]")});
}

// ... a move of a tray of T-1 from FG on the stage-move screen.
void movePiece(int piece, Stages to, const QDateTime& when)
{
    StockActionRowData row;
    row.batchNo = QStringLiteral("T-1");
    row.pieceNo = piece;
    row.currentStage = Stages::saleFG;
    row.targetStage = to;
    row.inventory = inventory_info{batchId, QStringLiteral("T-1"), 0, tray, documentId};
    const StockUpdateResponse response =
        await(DocumentManager().prepareInventoryForStockUpdate({{row}, QStringLiteral("moved"), when}));
    ASSERT_TRUE(response.success) << response.message.toStdString();
    await(InventoryStatusDB().addInventoryStatus(response.statuses));
}

// ... tray 1 to store 1.
void moveTray()
{
    movePiece(1, Stages::saleStore1, day);
}

// ... batch B-1 of two brackets made in FG.
void makeBrackets()
{
    makeBatchHere({QStringLiteral("bracketdoc00001"), DocTypes::internal, QStringLiteral("DC-4"),
                   QStringLiteral("bracketbatch001"), QStringLiteral("B-1"), bracket, QStringLiteral("bracketrow00001"),
                   QStringLiteral("[4,4]"), 0, QStringLiteral("[1.0,1.0]")});
}

// What this device holds of Bracket's parts, live.
QStringList bracketPartsHere()
{
    return onDevice([](sql::Connection& c) {
        QStringList parts;
        for (const sql::SqlRow& row :
             c.query(QStringLiteral("SELECT field || '=' || value FROM specification_info WHERE product_id = ?1 AND "
                                    "action < 3 UNION ALL SELECT 'line of ' || quantity || ' ' || purchase_product "
                                    "FROM product_schema_info WHERE sale_product = ?1 AND action < 3"),
                     {bracket}))
            parts << row.value(0).toString();
        for (const image_info& image : c.select<image_info>(QStringLiteral("product_id = ? AND action < 3"), {bracket}))
            parts << QStringLiteral("picture ") + QString::fromLatin1(image.imageBlob.value_or(QByteArray()).toHex());
        return parts;
    });
}

bool liveHere(const QString& table, const QString& id)
{
    return onDevice([&](sql::Connection& c) {
        return c.queryValue(QStringLiteral("SELECT action < 3 FROM %1 WHERE id = ?").arg(table), {id}).toBool();
    });
}

QString latestOfT1()
{
    const auto latest = await(InventoryStatusDB().getLatestInventoryStatusByInventoryId(batchId));
    return latest ? latest->statesMap : QStringLiteral("none");
}

double steelInStock()
{
    return await(InventoryDB::instance().getProductStats(steel)).stats.value(Stages::purchaseStock).count;
}

// One record a colleague deletes and what this device did with it offline.
struct Kind {
    const char* name;
    QString table;
    QString id;
    std::function<void()> workHere;
    std::function<void()> deleteThere; // on the colleague's device, as its user deletes it
    QStringList deletedRecords; // the records the colleague's deletion sends, in order: collection/id
    QString told; // how the user is told of the record
    std::function<void()> expectBoth; // what each device holds in the end
};

QList<Kind> kinds()
{
    return {
        {"customer", QStringLiteral("client_info"), clientId, dispatchToAcme,
         [] { await(ClientDB::instance().markClientAsDeleted(clientId)); },
         {QStringLiteral("client_info/") + clientId}, QStringLiteral("The customer \"Acme\""),
         [] {
             EXPECT_EQ(onDevice([](sql::Connection& c) {
                           return c.queryValue(QStringLiteral("SELECT c.name FROM inventory_doc_info d JOIN client_info "
                                                              "c ON c.id = d.client_id WHERE d.id = 'dispatch0000001'"))
                               .toString();
                       }),
                       QStringLiteral("Acme"));
         }},
        {"material", QStringLiteral("product_info"), steel, receiveSteel,
         [] { await(ProductDB::instance().deleteProductTransaction(steel)); },
         {QStringLiteral("product_info/") + steel}, QStringLiteral("The product \"Steel\" (P_001)"),
         [] { EXPECT_GT(steelInStock(), 0.0) << "the receipt is in stock"; }},
        {"product with its parts", QStringLiteral("product_info"), bracket, makeBrackets,
         [] { await(ProductDB::instance().deleteProductTransaction(bracket)); },
         {QStringLiteral("product_info/") + bracket, QStringLiteral("product_specification_info/bracketspec0001"),
          QStringLiteral("product_schema_info/bracketline0001")},
         QStringLiteral("The product \"Bracket\" (S_002)"),
         [] {
             EXPECT_EQ(bracketPartsHere(),
                       (QStringList{QStringLiteral("Colour=Blue"), QStringLiteral("line of 0.5 ") + wire,
                                    QStringLiteral("picture ") + QString::fromLatin1(bracketPicture.toHex())}))
                 << "the product whole, its picture too";
         }},
        {"document", QStringLiteral("inventory_doc_info"), documentId, moveTray,
         [] { await(InventoryDB::instance().markDeleteDocumentTransaction(documentId)); },
         {QStringLiteral("inventory_doc_info/") + documentId, QStringLiteral("inventory_info/") + batchId,
          QStringLiteral("inventory_status_info/") + firstRow},
         QStringLiteral("The document \"DC-1\""),
         [] {
             EXPECT_TRUE(liveHere(QStringLiteral("inventory_info"), batchId));
             EXPECT_EQ(latestOfT1(), QStringLiteral("[6,4]"));
         }},
    };
}

// Tray 1 of T-1 dispatched to Acme on note DC-2: its status row and the note, in the sync state
// `action`.
struct Dispatch {
    inventory_status_info row;
    inventory_doc_info note;
};

Dispatch dispatchOfTray1(int action)
{
    const QString rowId = QStringLiteral("dispatchrow0001");
    return {inventory_status_info{rowId, QStringLiteral("[10,4]"), 0, QStringLiteral("[1.0,1.0]"), 0.0,
                                  QStringLiteral("Dispatched"), day, action, batchId, firstRow,
                                  StatusRowChange{{{1, Stages::saleFG, Stages::saleDispatch}}, {}, 0.0}.toJson()},
            inventory_doc_info{QStringLiteral("dispatch0000001"), day, enumIndex(DocTypes::outward),
                               QStringLiteral("DC-2"), std::nullopt, std::nullopt,
                               QStringLiteral("{\"%1\":{\"%2\":{\"batch_seq\":[1]}}}").arg(batchId, rowId),
                               std::nullopt, action, clientId}};
}

// The device in use listens to the server's events, its first sync over (false when it does not).
bool listeningOnline()
{
    ServerDBSync::instance().startListening();
    auto& events = PocketBaseService::instance().pb().realtime();
    return eventually([&] { return events.isConnected() && !SyncService::instance().isSyncing(); });
}

// A colleague writing to the server from a client of its own, as the owner; gives the user's id.
QString signInColleague(pb::PocketBaseClient& colleague)
{
    return await(colleague.collection(QStringLiteral("users"))
                     .authWithPassword(QStringLiteral("owner1"), ServerAccounts::password))
        .record.id;
}

// What an open screen of documents hears: the documents written, by id.
struct DocumentsHeard : OnDBListener {
    QStringList ids;
    QList<ListenerTables> listenTables() const override { return {ListenerTables::inventory_doc_info}; }
    void onDBUpdate(ListenerTables, const QString& id, ListenerEvents event, const std::any&) override
    {
        if (event == ListenerEvents::upsert)
            ids << id;
    }
};

class KeptDeletionsSync : public ::testing::Test {
protected:
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
};

} // namespace

// The colleague's deletion reaches this device by its pull, or by a realtime event while it is
// online and its work waits for the next push (the status rows of a deleted document come with
// the next pull). Either way the record and what it holds stay here (a product its specification
// and bill-of-material line, which its deletion took with it, and its picture), the user is told
// once, of the record alone, and the next sync restores it all on the server, so the colleague's
// device holds it again with this device's work.
TEST_F(KeptDeletionsSync, ADeletedRecordThisDevicesWorkUsesIsKeptRestoredAndTold)
{
    for (const bool realtime : {false, true})
        for (const Kind& k : kinds()) {
            SCOPED_TRACE(testing::Message() << k.name << (realtime ? " by realtime" : " by pull"));
            CompanyDevices devices;
            seedOnBoth(devices);

            QSignalSpy spy(&SyncService::instance(), &SyncService::userMessage);
            if (!realtime) {
                k.workHere();
                devices.use(0);
                k.deleteThere();
                syncHere();
                devices.use(1);
                syncHere();
            } else {
                // Online, the work waits for its push while the colleague's deletion arrives.
                ASSERT_TRUE(listeningOnline());
                k.workHere();
                pb::PocketBaseClient colleague(devices.server.baseUrl());
                signInColleague(colleague);
                for (const QString& record : k.deletedRecords) {
                    const QStringList parts = record.split(QLatin1Char('/'));
                    await(colleague.collection(parts.at(0)).update(parts.at(1), {{QStringLiteral("isdeleted"), true}}));
                }
                EXPECT_TRUE(eventually([&] { return told(spy).join(u'\n').contains(k.told); }))
                    << told(spy).join(u'\n').toStdString();
                // Every deletion realtime brings is heard and kept, the record's parts after it
                // (status rows come only with a pull).
                const qsizetype heard =
                    k.deletedRecords.size() - k.deletedRecords.filter(QStringLiteral("inventory_status_info/")).size();
                EXPECT_TRUE(eventually([&] {
                    return onDevice([](sql::Connection& c) {
                               return c.queryValue(QStringLiteral("SELECT count(*) FROM kept_deletions")).toInt();
                           })
                        == heard;
                }));
                EXPECT_TRUE(liveHere(k.table, k.id));
                PocketBaseService::resetInstance(); // the events stop; the next sync sends the restore
                devices.use(1);
                syncHere();
            }
            EXPECT_TRUE(liveHere(k.table, k.id));
            const QStringList texts = told(spy).filter(k.told);
            EXPECT_EQ(texts, QStringList{k.told + QStringLiteral(" was deleted on another device, but work on this "
                                                                  "device not yet sent uses it. It is kept and "
                                                                  "restored for everyone.")})
                << told(spy).join(u'\n').toStdString();
            k.expectBoth();
            EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";

            devices.use(0);
            syncHere();
            EXPECT_TRUE(liveHere(k.table, k.id)) << "restored on the colleague's device";
            k.expectBoth();
        }
}

// A user who may not delete customers may not restore one either (the server refuses a change of
// `isdeleted` without the delete right): the customer stays on this device only, and the user
// is told so.
TEST_F(KeptDeletionsSync, WithoutTheDeleteRightTheRecordIsKeptHereOnly)
{
    CompanyDevices devices;
    devices.use(0);
    seed();
    syncHere();
    devices.use(1);
    QJsonObject rights = ServerAccounts::everyRight;
    rights.insert(QStringLiteral("client"), 7); // create, read and update
    devices.server.admin("PATCH",
                         QStringLiteral("/api/collections/users/records/")
                             + PocketBaseService::instance().pb().authStore().model()->id,
                         {{QStringLiteral("access"), rights}});
    devices.use(1);
    syncHere();
    dispatchToAcme();

    devices.use(0);
    await(ClientDB::instance().markClientAsDeleted(clientId));
    syncHere();
    QSignalSpy spy(&SyncService::instance(), &SyncService::userMessage);
    devices.use(1);
    syncHere();
    syncHere();
    EXPECT_TRUE(liveHere(QStringLiteral("client_info"), clientId));
    EXPECT_EQ(told(spy).filter(QStringLiteral("Acme")),
              QStringList{QStringLiteral("The customer \"Acme\" was deleted on another device, but work on this device "
                                         "not yet sent uses it. It is kept on this device only: restoring it needs "
                                         "the right to delete customers.")});

    devices.use(0);
    syncHere();
    EXPECT_FALSE(liveHere(QStringLiteral("client_info"), clientId)) << "still deleted on the server";
}

// The other order: this device's work reaches the server first, and the colleague deleted the
// customer, a product or the document offline before its pull brought that work. Its deletion,
// waiting to be sent, is not sent; the record is live again there, whole, and its user is told. A document comes back with its batch and rows, and the batch is folded again: the
// colleague had also moved tray 2, later in the day, and sent it before deleting; that move is
// read on top of this device's move of tray 1, which it was made without.
TEST_F(KeptDeletionsSync, ADeletionWaitingToBeSentIsWithdrawnWhenAColleaguesWorkUsesTheRecord)
{
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const bool document = k.table == QLatin1String("inventory_doc_info");
        CompanyDevices devices;
        seedOnBoth(devices);
        k.workHere();
        if (document) {
            devices.use(0);
            movePiece(2, Stages::saleStore2, day.addSecs(3600));
            syncHere();
            devices.use(1);
        }
        syncHere();

        devices.use(0);
        k.deleteThere();
        EXPECT_FALSE(liveHere(k.table, k.id));
        QSignalSpy spy(&SyncService::instance(), &SyncService::userMessage);
        syncHere();
        EXPECT_TRUE(liveHere(k.table, k.id));
        EXPECT_EQ(told(spy).filter(k.told),
                  QStringList{k.told + QStringLiteral(" was not deleted: work from another device uses it.")});
        EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";
        const auto expectBoth = [&] {
            if (!document) {
                k.expectBoth();
                return;
            }
            EXPECT_TRUE(liveHere(QStringLiteral("inventory_info"), batchId));
            EXPECT_EQ(latestOfT1(), QStringLiteral("[6,7]"));
        };
        expectBoth();

        devices.use(1);
        syncHere();
        EXPECT_TRUE(liveHere(k.table, k.id));
        expectBoth();
    }
}

// A colleague dispatches tray 1 of DC-1 while this device, online, has deleted DC-1 and its
// deletion waits to be sent. Realtime brings the dispatch note; its status row comes only with
// a pull. A push started before any pull (as a screen starts one) does not send the deletion:
// the note names the batch by a row this device's deletion did not mark, so it is the
// colleague's work. DC-1 is live again with its batch, and after the next syncs both devices
// hold the dispatch.
TEST_F(KeptDeletionsSync, ADocumentsDeletionWaitingHereIsWithdrawnWhenAColleaguesDispatchArrivesByRealtime)
{
    CompanyDevices devices;
    seedOnBoth(devices);
    ASSERT_TRUE(listeningOnline());
    await(InventoryDB::instance().markDeleteDocumentTransaction(documentId));
    ASSERT_FALSE(liveHere(QStringLiteral("inventory_doc_info"), documentId));

    pb::PocketBaseClient colleague(devices.server.baseUrl());
    const QString user = signInColleague(colleague);
    const Dispatch dispatch = dispatchOfTray1(enumIndex(ActionTypes::none));
    await(colleague.collection(QStringLiteral("inventory_status_info"))
              .create(ServerRecord::toRecord(dispatch.row, user)));
    await(colleague.collection(QStringLiteral("inventory_doc_info")).create(ServerRecord::toRecord(dispatch.note, user)));
    ASSERT_TRUE(eventually([&] { return liveHere(QStringLiteral("inventory_doc_info"), dispatch.note.id); }));

    QSignalSpy spy(&SyncService::instance(), &SyncService::userMessage);
    DocumentsHeard heard;
    InventoryAppDatabase::instance().addListener(&heard);
    await(SyncService::instance().syncInventory());
    // A notification is delivered by a queued task, which may still wait when the sync ends;
    // an open screen hears it once it runs.
    EXPECT_TRUE(eventually([&] { return heard.ids.contains(documentId); })) << "an open screen shows it again";
    InventoryAppDatabase::instance().removeListener(&heard);
    EXPECT_EQ(told(spy).filter(QStringLiteral("DC-1")),
              QStringList{QStringLiteral("The document \"DC-1\" was not deleted: work from another device uses it.")});
    EXPECT_TRUE(liveHere(QStringLiteral("inventory_doc_info"), documentId));
    EXPECT_TRUE(liveHere(QStringLiteral("inventory_info"), batchId));
    EXPECT_TRUE(liveHere(QStringLiteral("inventory_status_info"), firstRow));

    PocketBaseService::resetInstance(); // the events stop
    for (const int device : {1, 0}) {
        SCOPED_TRACE(device);
        devices.use(device);
        syncHere();
        EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";
        EXPECT_TRUE(liveHere(QStringLiteral("inventory_doc_info"), documentId));
        EXPECT_TRUE(liveHere(QStringLiteral("inventory_info"), batchId));
        EXPECT_EQ(latestOfT1(), QStringLiteral("[10,4]")) << "tray 1 dispatched";
    }
}

// This device's own dispatch note names the batch of a document it then deletes: that is no
// colleague's work (the note names the batch by a row the deletion marked), and the deletion goes.
TEST_F(KeptDeletionsSync, ADocumentWhosePiecesThisDeviceDispatchedIsDeletedForEveryone)
{
    CompanyDevices devices;
    seedOnBoth(devices);
    const Dispatch dispatch = dispatchOfTray1(enumIndex(ActionTypes::create));
    onDevice([&](sql::Connection& c) {
        c.insert(dispatch.note);
        InventoryStatusDB::addInventoryStatus(c, {dispatch.row});
    });
    syncHere();
    await(InventoryDB::instance().markDeleteDocumentTransaction(documentId));
    QSignalSpy spy(&SyncService::instance(), &SyncService::userMessage);
    syncHere();
    EXPECT_TRUE(told(spy).filter(QStringLiteral("DC-1")).isEmpty()) << told(spy).join(u'\n').toStdString();
    EXPECT_FALSE(liveHere(QStringLiteral("inventory_doc_info"), documentId));
    EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";

    devices.use(0);
    syncHere();
    EXPECT_FALSE(liveHere(QStringLiteral("inventory_doc_info"), documentId)) << "deleted for the colleague too";
}

namespace {

QString valueHere(const QString& table, const QString& column, const QString& id)
{
    return onDevice([&](sql::Connection& c) {
        return c.queryValue(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), {id}).toString();
    });
}

} // namespace

// This device deletes a record offline while a colleague edits it and sends the edit: DC-1 (its
// invoice number) or Bracket (its name). The colleague's newer copy wins here, by the pull or by a
// realtime event, and the deletions made with this device's deletion yield with it: T-1 and its
// row, Bracket's specification and bill-of-material line. Both stations hold the edited record
// with what it holds as it was, nobody is told, and nothing is left to send.
TEST_F(KeptDeletionsSync, ADeletionYieldingToAColleaguesNewerCopyTakesWhatWentWithItBack)
{
    struct Yielding {
        const char* name;
        QString collection;
        QString id;
        QString field; // the colleague's edit, the same on the server and here
        std::function<void()> deleteHere;
        std::function<void()> expectHeld;
    };
    const Yielding cases[] = {
        {"document", QStringLiteral("inventory_doc_info"), documentId, QStringLiteral("invoice_no"),
         [] { await(InventoryDB::instance().markDeleteDocumentTransaction(documentId)); },
         [] {
             EXPECT_TRUE(liveHere(QStringLiteral("inventory_info"), batchId));
             EXPECT_TRUE(liveHere(QStringLiteral("inventory_status_info"), firstRow));
             EXPECT_EQ(latestOfT1(), QStringLiteral("[4,4]"));
         }},
        {"product with its parts", QStringLiteral("product_info"), bracket, QStringLiteral("name"),
         [] { await(ProductDB::instance().deleteProductTransaction(bracket)); },
         [] {
             const QStringList parts = bracketPartsHere();
             EXPECT_TRUE(parts.contains(QStringLiteral("Colour=Blue"))) << parts.join(u',').toStdString();
             EXPECT_TRUE(parts.contains(QStringLiteral("line of 0.5 ") + wire)) << parts.join(u',').toStdString();
         }},
    };
    for (const bool realtime : {false, true})
        for (const Yielding& k : cases) {
            SCOPED_TRACE(testing::Message() << k.name << (realtime ? " by realtime" : " by pull"));
            CompanyDevices devices;
            seedOnBoth(devices);
            QSignalSpy spy(&SyncService::instance(), &SyncService::userMessage);
            if (!realtime) {
                k.deleteHere();
                devices.use(0);
                onDevice([&](sql::Connection& c) {
                    c.execute(QStringLiteral("UPDATE %1 SET %2 = 'Edited', action = 2 WHERE id = ?")
                                  .arg(k.collection, k.field),
                              {k.id});
                });
                syncHere();
                devices.use(1);
                syncHere();
            } else {
                ASSERT_TRUE(listeningOnline());
                k.deleteHere();
                ASSERT_FALSE(liveHere(k.collection, k.id));
                pb::PocketBaseClient colleague(devices.server.baseUrl());
                signInColleague(colleague);
                await(colleague.collection(k.collection).update(k.id, {{k.field, QStringLiteral("Edited")}}));
                EXPECT_TRUE(eventually([&] { return liveHere(k.collection, k.id); }));
                PocketBaseService::resetInstance(); // the events stop; the next sync pushes what waits
                devices.use(1);
                syncHere();
            }
            EXPECT_TRUE(told(spy).isEmpty()) << told(spy).join(u'\n').toStdString();
            for (const int device : {1, 0}) {
                SCOPED_TRACE(device);
                devices.use(device);
                syncHere();
                EXPECT_TRUE(liveHere(k.collection, k.id));
                EXPECT_EQ(valueHere(k.collection, k.field, k.id), QStringLiteral("Edited"));
                k.expectHeld();
                EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";
            }
        }
}

// This station edits a record and then deletes it, offline; the deletion is withdrawn, since a
// colleague's work that reached the server first uses the record. The edit made before the
// deletion was never sent, so it still waits and goes with the same push: a customer's city, a
// material's name, a product's specification (which its deletion took with it), a document's
// invoice number. Both stations hold it.
TEST_F(KeptDeletionsSync, AWithdrawnDeletionSendsTheEditMadeBeforeIt)
{
    struct Edit {
        QString table;
        QString column;
        QString id;
    };
    const QHash<QString, Edit> edits{
        {QStringLiteral("customer"), {QStringLiteral("client_info"), QStringLiteral("city"), clientId}},
        {QStringLiteral("material"), {QStringLiteral("product_info"), QStringLiteral("name"), steel}},
        {QStringLiteral("product with its parts"),
         {QStringLiteral("specification_info"), QStringLiteral("value"), QStringLiteral("bracketspec0001")}},
        {QStringLiteral("document"), {QStringLiteral("inventory_doc_info"), QStringLiteral("invoice_no"), documentId}},
    };
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        const Edit edit = edits.value(QString::fromLatin1(k.name));
        ASSERT_FALSE(edit.table.isEmpty());
        CompanyDevices devices;
        seedOnBoth(devices);
        k.workHere();
        syncHere();

        devices.use(0);
        onDevice([&](sql::Connection& c) {
            c.execute(
                QStringLiteral("UPDATE %1 SET %2 = 'Edited', action = 2 WHERE id = ?").arg(edit.table, edit.column),
                {edit.id});
        });
        k.deleteThere();
        QSignalSpy spy(&SyncService::instance(), &SyncService::userMessage);
        syncHere();
        ASSERT_EQ(told(spy).filter(QStringLiteral(" was not deleted: ")).size(), 1)
            << told(spy).join(u'\n').toStdString();
        for (const int device : {0, 1}) {
            SCOPED_TRACE(device);
            devices.use(device);
            if (device == 1)
                syncHere();
            EXPECT_TRUE(liveHere(k.table, k.id));
            EXPECT_EQ(valueHere(edit.table, edit.column, edit.id), QStringLiteral("Edited"));
            EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";
        }
    }
}

// The colleague moves tray 1 to store 1 and sends it, then deletes DC-1; this device, which never
// held that move, keeps DC-1 for its own move of tray 2. DC-1 is kept whole: the colleague's move
// comes back with it, here, on the colleague's device and on one that syncs from nothing.
TEST_F(KeptDeletionsSync, AKeptDocumentBringsBackARowAColleagueSentBeforeDeletingIt)
{
    CompanyDevices devices;
    seedOnBoth(devices);
    movePiece(2, Stages::saleStore2, day.addSecs(300));
    devices.use(0);
    moveTray();
    const QString colleaguesMove = onDevice([](sql::Connection& c) {
        return c.queryValue(QStringLiteral("SELECT id FROM inventory_status_info WHERE action = 1 AND id <> ?"),
                            {firstRow})
            .toString();
    });
    ASSERT_FALSE(colleaguesMove.isEmpty());
    syncHere();
    await(InventoryDB::instance().markDeleteDocumentTransaction(documentId));
    syncHere();

    devices.use(1);
    syncHere();
    EXPECT_TRUE(liveHere(QStringLiteral("inventory_doc_info"), documentId));
    EXPECT_TRUE(await(SyncService::instance().isAllItemSynced())) << "nothing left to send";
    for (int d : {1, 0, devices.addDevice(QStringLiteral("worker1"))}) {
        devices.use(d);
        syncHere();
        EXPECT_TRUE(liveHere(QStringLiteral("inventory_status_info"), colleaguesMove)) << "station " << d;
        EXPECT_EQ(latestOfT1(), QStringLiteral("[6,7]")) << "station " << d;
    }
}
