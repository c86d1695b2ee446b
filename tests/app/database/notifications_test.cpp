/*
 * Pins down what database listeners hear when the data-access classes write. A table of cases
 * pairs one operation with the notices expected from it; runCase() plays a case on a fresh store
 * with three listeners that share one log. The table is walked twice, once normally and once with
 * triggers that make writes fail, when nothing may be heard. The remaining tests call
 * notifyListeners() directly to check registration, queued delivery and a handler that throws.
 * Because delivery is queued, a test must call settle() before it reads the log.
 */
#include "app/database/models/table_access.h"
#include "app/connection/sync_service.h"
#include "app/database/models/batch_specification_db.h"
#include "app/database/models/batch_specificationschema_db.h"
#include "app/database/models/category_db.h"
#include "app/database/models/client_db.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/product_schema_db.h"
#include "app/database/models/specification_db.h"
#include "catalogue_rows.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/recording_listener.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The sync state each test row is in: waiting for its create, in step with the server, or changed
// since its upload.
constexpr int created = int(ActionTypes::create);
constexpr int synced = int(ActionTypes::none);
constexpr int updated = int(ActionTypes::update);

// The row builders take only the sync state, so a case can seed a row in one state and expect it
// announced in another, with the rest of its text unchanged.
category_info steel(int action)
{
    return {QStringLiteral("c1"), QStringLiteral("Steel"), sales, action};
}
category_info brass(int action)
{
    return {QStringLiteral("c2"), QStringLiteral("Brass"), sales, action};
}
client_info client(const char* id, const char* name, ClientType type, int action)
{
    // The empty braces zero the fields not set below; otherwise a plain number among them could
    // hold any value and make toString() differ between two calls.
    client_info c{};
    c.id = QLatin1String(id);
    c.name = QLatin1String(name);
    c.type = int(type);
    c.action = action;
    return c;
}
client_info acme(int action)
{
    return client("k1", "Acme", ClientType::customer, action);
}
client_info zenith(int action)
{
    return client("k2", "Zenith", ClientType::supplier, action);
}
// grade() and shift() differ in type, value list and last flag as well as in id and name, so two
// rows swapped in a bulk notice would show.
batch_specification_schema_info grade(int action)
{
    return {QStringLiteral("s1"),
            QStringLiteral("Grade"),
            QStringLiteral("[\"A\",\"B\"]"),
            int(BatchSpecType::array),
            action,
            sales,
            true};
}
batch_specification_schema_info shift(int action)
{
    return {QStringLiteral("s2"),
            QStringLiteral("Shift"),
            QStringLiteral("[]"),
            int(BatchSpecType::string),
            action,
            sales,
            false};
}

// The object of a preference notification as describe() prints it.
QString prefMap(const QString& name, const QString& value, const char* type)
{
    // The three values go in with a single arg() call, which replaces them in one pass; a value
    // that itself contained "%3" would stay as it is.
    return QStringLiteral("{key: %1 (QString), value: %2 (%3)}").arg(name, value, QLatin1String(type));
}

// An expected notice without its listener and table: those follow from the case, and the test adds
// them. `object` is the printed form of what was sent along, "none" if nothing was.
struct Notice {
    QString id;
    ListenerEvents event;
    QString object;
};

// One data-access operation: the rows stored before it, the operation itself, and what the
// listeners of its table hear, in order.
struct NoticeCase {
    // Shown by SCOPED_TRACE, the only hint in a failure to which case of the loop it belongs.
    const char* name;
    // Chooses both the table the "same" listener registers for and the table whose writes are
    // refused in the failure run.
    ListenerTables table;
    // Runs on the bare connection before any listener is registered, so it can put rows in any
    // sync state without adding to the log.
    std::function<void(sql::Connection&)> seed;
    // Must wait for its result, as the cases do with await(): an error has to surface inside this
    // call for runCase() to catch it.
    std::function<void()> operation; // runs the operation to its end
    // Complete and in order: an extra, missing or repeated notice fails the case. An empty list
    // states that the operation is silent.
    QList<Notice> heard;
    bool refusable; // whether refusing writes to the case's table fails it (false where nothing is written there)
};

// The classes do not announce alike, so an expectation cannot be carried over from one to another.
// Marking a new row deleted is silent for a category but heard twice for a client or a schema;
// setting the delete action is heard once for a category or a schema and not at all for a client.
// Someone who changes one of these classes should look up its own cases here.
const QList<NoticeCase>& noticeCases()
{
    using T = ListenerTables;
    using E = ListenerEvents;
    // An empty seed, for cases that start without rows. It is copied into the static list on the
    // first call, so it need not outlive the function.
    auto none = [](sql::Connection&) {};
    static const QList<NoticeCase> cases{
        // categories
        {"upsertCategory",
         T::category_info,
         none,
         [] { await(CategoryDB::instance().upsertCategory(steel(created))); },
         {{"c1", E::upsert, steel(created).toString()}},
         true},
        {"bulkUpsertCategory",
         T::category_info,
         [](sql::Connection& c) { c.insert(steel(synced)); },
         [] {
             // One notice per row, in the order of the list. c1 is already stored and in step with
             // the server, and is still written and announced again.
             await(CategoryDB::instance().bulkUpsertCategory({steel(synced), brass(synced)}));
         },
         {{"c1", E::upsert, steel(synced).toString()}, {"c2", E::upsert, brass(synced).toString()}},
         true},
        {"bulkUpsertCategory over a row waiting for upload",
         T::category_info,
         [](sql::Connection& c) { c.insert(steel(created)); },
         [] {
             // c1 still waits for its own upload, so the incoming version of it is not announced;
             // c2 is handled as usual. The case stays refusable because c2 is written.
             await(CategoryDB::instance().bulkUpsertCategory({steel(synced), brass(synced)}));
         },
         {{"c2", E::upsert, brass(synced).toString()}},
         true},
        {"bulkUpsertCategory of nothing",
         T::category_info,
         none,
         [] { await(CategoryDB::instance().bulkUpsertCategory({})); },
         {},
         false},
        {"setCategoryAction none",
         T::category_info,
         [](sql::Connection& c) { c.insert(steel(created)); },
         [] { await(CategoryDB::instance().setCategoryAction("c1", ActionTypes::none)); },
         {{"c1", E::upsert, steel(synced).toString()}},
         true},
        {"setCategoryAction delete",
         T::category_info,
         [](sql::Connection& c) { c.insert(steel(synced)); },
         [] { await(CategoryDB::instance().setCategoryAction("c1", ActionTypes::delete_)); },
         {{"c1", E::delete_, "none"}},
         true},
        {"setCategoryAction of a missing row",
         T::category_info,
         none,
         [] { await(CategoryDB::instance().setCategoryAction("c1", ActionTypes::none)); },
         {},
         false},
        {"markCategoryDeleted of a new row",
         T::category_info,
         [](sql::Connection& c) { c.insert(steel(created)); },
         [] { await(CategoryDB::instance().markCategoryDeleted("c1")); },
         {},
         true},
        {"markCategoryDeleted of an uploaded row",
         T::category_info,
         [](sql::Connection& c) { c.insert(steel(updated)); },
         [] { await(CategoryDB::instance().markCategoryDeleted("c1")); },
         {{"c1", E::delete_, "none"}},
         true},
        {"removeById of a category",
         T::category_info,
         [](sql::Connection& c) { c.insert(steel(synced)); },
         [] { await(TableAccess<category_info>::removeById("c1")); },
         {},
         true},

        // clients
        {"upsertClient",
         T::client_info,
         none,
         [] { await(ClientDB::instance().upsertClient(acme(created))); },
         {{"k1", E::upsert, acme(created).toString()}},
         true},
        {"bulkUpsertClient",
         T::client_info,
         none,
         [] {
             // The rows are passed as k2, k1 and heard as k2, k1: the order comes from the list,
             // not from the ids.
             await(ClientDB::instance().bulkUpsertClient({zenith(synced), acme(synced)}));
         },
         {{"k2", E::upsert, zenith(synced).toString()}, {"k1", E::upsert, acme(synced).toString()}},
         true},
        {"setClientAction none",
         T::client_info,
         [](sql::Connection& c) { c.insert(acme(updated)); },
         [] { await(ClientDB::instance().setClientAction("k1", ActionTypes::none)); },
         {{"k1", E::upsert, acme(synced).toString()}},
         true},
        {"setClientAction delete",
         T::client_info,
         [](sql::Connection& c) { c.insert(acme(synced)); },
         [] { await(ClientDB::instance().setClientAction("k1", ActionTypes::delete_)); },
         {},
         true},
        {"setClientAction of a missing row",
         T::client_info,
         none,
         [] { await(ClientDB::instance().setClientAction("k1", ActionTypes::none)); },
         {},
         false},
        {"deleteClientById of a missing row",
         T::client_info,
         none,
         [] { await(ClientDB::instance().deleteClientById("k1")); },
         {{"k1", E::delete_, "none"}},
         false},
        {"markClientAsDeleted of a new row",
         T::client_info,
         [](sql::Connection& c) { c.insert(acme(created)); },
         [] { await(ClientDB::instance().markClientAsDeleted("k1")); },
         {{"k1", E::delete_, "none"}, {"k1", E::delete_, "none"}},
         true},
        {"markClientAsDeleted of an uploaded row",
         T::client_info,
         [](sql::Connection& c) { c.insert(acme(synced)); },
         [] { await(ClientDB::instance().markClientAsDeleted("k1")); },
         {{"k1", E::delete_, "none"}},
         true},
        {"markClientAsDeleted of a missing row",
         T::client_info,
         none,
         [] { await(ClientDB::instance().markClientAsDeleted("k1")); },
         {{"k1", E::delete_, "none"}},
         false},

        // batch specification schemas
        {"upsertBatchSpecificationSchema",
         T::batch_specification_schema_info,
         none,
         [] { await(BatchSpecificationschemaDB::instance().upsertBatchSpecificationSchema(grade(created))); },
         {{"s1", E::upsert, grade(created).toString()}},
         true},
        {"bulkUpsertBatchSpecificationSchema",
         T::batch_specification_schema_info,
         none,
         [] {
             // The same rule as for clients and categories: a notice for each row with the row as
             // its object, in list order.
             await(BatchSpecificationschemaDB::instance().bulkUpsertBatchSpecificationSchema(
                 {grade(synced), shift(synced)}));
         },
         {{"s1", E::upsert, grade(synced).toString()}, {"s2", E::upsert, shift(synced).toString()}},
         true},
        {"setBatchSpecificationSchemaAction none",
         T::batch_specification_schema_info,
         [](sql::Connection& c) { c.insert(grade(created)); },
         [] {
             // The object sent is the row after the change: seeded as created, announced as
             // synced.
             await(BatchSpecificationschemaDB::instance().setBatchSpecificationSchemaAction("s1", ActionTypes::none));
         },
         {{"s1", E::upsert, grade(synced).toString()}},
         true},
        {"setBatchSpecificationSchemaAction delete",
         T::batch_specification_schema_info,
         [](sql::Connection& c) { c.insert(grade(synced)); },
         [] {
             // A delete notice carries only the id; its object is "none", so a listener cannot
             // read the row's former contents from it.
             await(
                 BatchSpecificationschemaDB::instance().setBatchSpecificationSchemaAction("s1", ActionTypes::delete_));
         },
         {{"s1", E::delete_, "none"}},
         true},
        {"setBatchSpecificationSchemaAction of a missing row",
         T::batch_specification_schema_info,
         none,
         [] {
             // With no row to change there is nothing to announce, and the row triggers of the
             // failure run have nothing to fire on, hence not refusable. Deleting a missing
             // schema, the next case, writes as little but does announce the delete.
             await(BatchSpecificationschemaDB::instance().setBatchSpecificationSchemaAction("s1", ActionTypes::none));
         },
         {},
         false},
        {"deleteBatchSpecificationById of a missing row",
         T::batch_specification_schema_info,
         none,
         [] { await(BatchSpecificationschemaDB::instance().deleteBatchSpecificationById("s1")); },
         {{"s1", E::delete_, "none"}},
         false},
        {"markBatchSpecificationSchemaDeleted of a new row",
         T::batch_specification_schema_info,
         [](sql::Connection& c) { c.insert(grade(created)); },
         [] { await(BatchSpecificationschemaDB::instance().markBatchSpecificationSchemaDeleted("s1")); },
         {{"s1", E::delete_, "none"}, {"s1", E::delete_, "none"}},
         true},
        {"markBatchSpecificationSchemaDeleted of an uploaded row",
         T::batch_specification_schema_info,
         [](sql::Connection& c) { c.insert(grade(synced)); },
         [] { await(BatchSpecificationschemaDB::instance().markBatchSpecificationSchemaDeleted("s1")); },
         {{"s1", E::delete_, "none"}, {"s1", E::delete_, "none"}},
         true},
        {"markBatchSpecificationSchemaDeleted of a missing row",
         T::batch_specification_schema_info,
         none,
         [] { await(BatchSpecificationschemaDB::instance().markBatchSpecificationSchemaDeleted("s1")); },
         {{"s1", E::delete_, "none"}},
         false},

        // preferences
        {"putString",
         T::preference_info,
         none,
         [] { await(PreferenceDB::instance().putString(Preferences::userToken, QStringLiteral("t0k"))); },
         {{"userToken", E::upsert, prefMap("userToken", "t0k", "QString")}},
         true},
        {"putInt",
         T::preference_info,
         none,
         [] { await(PreferenceDB::instance().putInt(Preferences::labelType, 3)); },
         {{"labelType", E::upsert, prefMap("labelType", "3", "QString")},
          {"labelType", E::upsert, prefMap("labelType", "3", "int")}},
         true},
        {"putBoolean",
         T::preference_info,
         none,
         [] { await(PreferenceDB::instance().putBoolean(Preferences::isAutoBatchSelect, true)); },
         {{"isAutoBatchSelect", E::upsert, prefMap("isAutoBatchSelect", "1", "QString")},
          {"isAutoBatchSelect", E::upsert, prefMap("isAutoBatchSelect", "true", "bool")}},
         true},
        {"putDate",
         T::preference_info,
         none,
         [] {
             // A typed preference is heard twice, first as the stored text and then as the typed
             // value. The two texts differ: the stored form has a space between date and time, the
             // QDateTime prints a T. The 42 milliseconds check that the fraction is kept and
             // padded to 042. putInt and putBoolean follow the same pattern, where true is stored
             // as "1"; putString is heard once, as its text is already the value.
             await(PreferenceDB::instance().putDate(Preferences::lastSyncClient,
                                                    QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42), Qt::UTC)));
         },
         {{"lastSyncClient", E::upsert, prefMap("lastSyncClient", "2024-03-05 14:07:09.042Z", "QString")},
          {"lastSyncClient", E::upsert, prefMap("lastSyncClient", "2024-03-05T14:07:09.042Z", "QDateTime")}},
         true},
        {"upsertPreference",
         T::preference_info,
         none,
         [] {
             // Here the whole preference row is the object, not the key and value map the put
             // methods send, so a listener of this table has to cope with both shapes.
             await(PreferenceDB::instance().upsertPreference(
                 {QStringLiteral("saleStages"), QStringLiteral("[]"), QStringLiteral("r1"), 0}));
         },
         {{"saleStages", E::upsert, preference_info{"saleStages", "[]", "r1", 0}.toString()}},
         true},
        {"setPreferenceAction",
         T::preference_info,
         [](sql::Connection& c) {
             // The action does change in the table, which is why the case is refusable, but nobody
             // is told.
             c.insert(preference_info{"lastDocNumber", "DOC_007", std::nullopt, created});
         },
         [] { await(PreferenceDB::instance().setPreferenceAction("lastDocNumber")); },
         {},
         true},

        // tables nobody listens to: their writes are never announced
        {"upsertSpecification",
         T::product_info,
         none,
         [] {
             // A case has to name a table, and these rows have no ListenerTables entry of their
             // own in use here, so product_info is given. The operation writes elsewhere; refusing
             // writes to product_info would not make it fail, and the case is marked accordingly.
             await(SpecificationDB::instance().upsertSpecification({"l1", "Colour", "Red", created, "p1"}));
         },
         {},
         false},
        {"markDeleteProductSchema",
         T::product_info,
         [](sql::Connection& c) {
             // The seeded row counts as uploaded, so marking it deleted has a row to work on; the
             // silence expected is not that of a missing row.
             c.insert(product_schema_info{"m1", 2.5, 0, synced, "p1", "p2"});
         },
         [] { await(ProductSchemaDB::instance().markDeleteProductSchema("m1")); },
         {},
         false},
        {"storeFromServer of batch specifications",
         T::product_info,
         none,
         [] {
             await(TableAccess<batch_specification_info>::storeFromServer({{"v1", "A", synced, true, 0, "b1", "s1"}}));
         },
         {},
         false},
    };
    // The list is static, so the reference stays valid and both tests walk the same cases.
    return cases;
}

// Makes every write to `table` fail in the engine, as a full disk or a damaged file would.
void refuseWrites(sql::Connection& c, const QString& table)
{
    // One trigger per kind of write, since SQLite has no trigger for all three at once. They fire
    // before each affected row, and ABORT turns the statement into an error that reaches the
    // caller. A statement that touches no row fires nothing and succeeds, which is what
    // `refusable` accounts for.
    for (const char* statement : {"INSERT", "UPDATE", "DELETE"}) {
        c.executeScript(
            QStringLiteral(
                "CREATE TRIGGER \"refuse_%1\" BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'writes refused'); END;")
                .arg(QLatin1String(statement), sql::quoted(table)));
    }
}

// The enumerators are spelled like the SQL tables except for this one, where the table name lacks
// an underscore. Without the exception, creating the triggers would fail with an unknown table.
QString sqlTable(ListenerTables table)
{
    switch (table) {
    case ListenerTables::batch_specification_schema_info:
        return QStringLiteral("batch_specificationschema_info");
    default:
        return enumName(table);
    }
}

// Runs one case with three listeners registered in this order: one of every table, one of
// the case's table, one of a table the case does not touch.
QList<Heard> runCase(const NoticeCase& k, bool refused, bool* failed)
{
    // A new store for each run, so that neither rows nor refusing triggers reach the next case.
    EncryptedStore store;
    // The seed comes first because the triggers would refuse its rows too.
    store.run([&](sql::Connection& c) {
        k.seed(c);
        if (refused)
            refuseWrites(c, sqlTable(k.table));
    });
    // One log for the three listeners, so it also shows the order in which they were reached. It
    // is declared before them because they keep a reference to it.
    QList<Heard> log;
    // Covers each table named by a case, and so must hear what "same" hears.
    RecordingListener every(QStringLiteral("every"),
                            {ListenerTables::category_info, ListenerTables::product_info,
                             ListenerTables::preference_info, ListenerTables::client_info,
                             ListenerTables::inventory_doc_info, ListenerTables::inventory_info,
                             ListenerTables::inventory_status_info, ListenerTables::batch_specification_schema_info},
                            log);
    RecordingListener same(QStringLiteral("same"), {k.table}, log);
    // No case names inventory_status_info and the expected lists have no entry for "other", so a
    // notice sent to the wrong table's listeners fails the comparison.
    RecordingListener other(QStringLiteral("other"), {ListenerTables::inventory_status_info}, log);
    // Registration order is delivery order, and the expected list relies on "every" coming before
    // "same".
    for (RecordingListener* l : {&every, &same, &other})
        l->registerWith(store.db());

    *failed = false;
    // Only a database error counts as the refused write; any other exception leaves runCase() and
    // fails the test.
    try {
        k.operation();
    } catch (const sql::SqlError&) {
        *failed = true;
    }
    // Needed after a failure as well: a notice queued by mistake before the error would appear
    // only now.
    store.settle();
    return log;
}

} // namespace

TEST(Notifications, EachOperationTellsTheListenersOfItsTableWhatItWrote)
{
    for (const NoticeCase& k : noticeCases()) {
        SCOPED_TRACE(k.name);
        bool failed = false;
        const QList<Heard> log = runCase(k, false, &failed);
        QList<Heard> expected;
        for (const Notice& n : k.heard) {
            // Each notice reaches both listeners before the next one is delivered. For
            // bulkUpsertCategory the log reads every c1, same c1, every c2, same c2.
            for (const char* listener : {"every", "same"})
                expected.append({QLatin1String(listener), k.table, n.id, n.event, n.object});
        }
        EXPECT_FALSE(failed);
        EXPECT_EQ(log, expected);
    }
}

TEST(Notifications, AFailedWriteReachesItsCallerAndNobodyHearsOfIt)
{
    // Created before the loop, so it counts over all the cases: a preference that could not be
    // written must not ask for a push either.
    QSignalSpy pushes(&SyncService::instance(), &SyncService::preferencePushRequested);
    for (const NoticeCase& k : noticeCases()) {
        // These cases write nothing to their table, so the refusal would not reach them and the
        // check that the operation failed would not hold.
        if (!k.refusable)
            continue;
        SCOPED_TRACE(k.name);
        bool failed = false;
        const QList<Heard> log = runCase(k, true, &failed);
        EXPECT_TRUE(failed);
        // For the bulk cases this also means that no row is announced ahead of the failure.
        EXPECT_EQ(log, QList<Heard>{});
    }
    EXPECT_EQ(pushes.count(), 0);
}

namespace {

// The log entry expected from a direct notifyListeners() call without an object, which is recorded
// as "none".
Heard heard(const char* listener, ListenerTables table, const char* id)
{
    return {QLatin1String(listener), table, QLatin1String(id), ListenerEvents::upsert, QStringLiteral("none")};
}

// A listener whose handler fails.
class FailingListener : public OnDBListener {
public:
    // Listens to the same table as the "after" listener of its test, so one notice reaches both.
    QList<ListenerTables> listenTables() const override { return {ListenerTables::client_info}; }
    void onDBUpdate(ListenerTables, const QString&, ListenerEvents, const std::any&) override
    {
        throw std::runtime_error("handler broke");
    }
};

QStringList& warnings()
{
    // Kept outside the test because a Qt message handler is a plain function pointer: the lambda
    // that fills this list can capture nothing.
    static QStringList list;
    return list;
}

} // namespace

TEST(Notifications, ListenersHearOnlyTheirTablesInOrderOfRegistration)
{
    EncryptedStore store;
    // The notices are sent client first and then product, and they arrive in that order; within
    // one notice the order of registration decides.
    QList<Heard> log;
    RecordingListener products(QStringLiteral("products"), {ListenerTables::product_info}, log);
    RecordingListener both(QStringLiteral("both"), {ListenerTables::product_info, ListenerTables::client_info}, log);
    RecordingListener stranger(QStringLiteral("stranger"), {ListenerTables::client_info}, log);
    products.registerWith(store.db());
    both.registerWith(store.db());
    both.registerWith(store.db()); // the same listener twice hears every event twice

    store.db().notifyListeners(ListenerTables::client_info, QStringLiteral("k1"), ListenerEvents::upsert);
    store.db().notifyListeners(ListenerTables::product_info, QStringLiteral("p1"), ListenerEvents::upsert);
    store.settle();
    // "stranger" listens to client_info but was not registered, so it has no entry although a
    // notice of its table was sent.
    EXPECT_EQ(log,
              (QList<Heard>{heard("both", ListenerTables::client_info, "k1"),
                            heard("both", ListenerTables::client_info, "k1"),
                            heard("products", ListenerTables::product_info, "p1"),
                            heard("both", ListenerTables::product_info, "p1"),
                            heard("both", ListenerTables::product_info, "p1")}));

    // One removal takes one entry; removing a listener that is not registered changes nothing.
    log.clear();
    store.db().removeListener(&both);
    store.db().removeListener(&stranger);
    // Of the two entries for `both` one is left, and the order of the others is unchanged.
    EXPECT_EQ(store.db().listeners(), (QList<OnDBListener*>{&products, &both}));
    store.db().notifyListeners(ListenerTables::product_info, QStringLiteral("p2"), ListenerEvents::upsert);
    store.settle();
    EXPECT_EQ(log,
              (QList<Heard>{heard("products", ListenerTables::product_info, "p2"),
                            heard("both", ListenerTables::product_info, "p2")}));
}

TEST(Notifications, ADeliveryReachesTheListenersRegisteredWhenItRuns)
{
    EncryptedStore store;
    QList<Heard> log;
    RecordingListener early(QStringLiteral("early"), {ListenerTables::client_info}, log);
    RecordingListener late(QStringLiteral("late"), {ListenerTables::client_info}, log);
    early.registerWith(store.db());

    // Delivery is queued: the caller goes on before anybody hears, and the list as it stands
    // then decides who does.
    store.db().notifyListeners(ListenerTables::client_info, QStringLiteral("k1"), ListenerEvents::upsert);
    // Fails if a notice were ever delivered inside notifyListeners() itself, where a handler would
    // run in the middle of its caller's work.
    EXPECT_TRUE(log.isEmpty());
    late.registerWith(store.db());
    store.db().removeListener(&early);
    store.settle();
    // `early` was registered when the notice was sent and gone when it was delivered; `late` is
    // the reverse, and it alone hears.
    EXPECT_EQ(log, QList<Heard>{heard("late", ListenerTables::client_info, "k1")});
}

TEST(Notifications, AFailingListenerIsLoggedAndTheOthersStillHear)
{
    EncryptedStore store;
    QList<Heard> log;
    FailingListener failing;
    RecordingListener after(QStringLiteral("after"), {ListenerTables::client_info}, log);
    // Registered first on purpose: if the exception ended the delivery, `after` would hear
    // nothing.
    store.db().addListener(&failing);
    after.registerWith(store.db());

    // The list is static and may still hold messages from an earlier run of this test in the same
    // process.
    warnings().clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { warnings() << text; });
    store.db().notifyListeners(ListenerTables::client_info, QStringLiteral("k1"), ListenerEvents::upsert);
    store.settle();
    // Put back only after settle(), since the handler throws during the delivery and not during
    // the notify call. Restored before the checks, so that later messages go where they normally
    // do.
    qInstallMessageHandler(previous);
    // Added through addListener() directly, so it is taken off by hand; the store is declared
    // earlier and outlives it, and would otherwise keep a pointer to a destroyed object.
    store.db().removeListener(&failing);

    EXPECT_EQ(log, QList<Heard>{heard("after", ListenerTables::client_info, "k1")});
    // Exactly one message for one failed handler. The handler collects Qt messages of any type, so
    // unrelated output during the delivery would also break this count.
    ASSERT_EQ(warnings().size(), 1);
    EXPECT_TRUE(warnings().first().contains(QLatin1String("handler broke")));
}
