/*
 * Runs the database classes for categories, clients, specifications, bill-of-material lines, batch
 * values and their schemas against a store, and checks what their writes leave behind. Each test
 * works in an EncryptedStore of its own, filled through its connection or by the classes' own
 * writes, and then waits for each call on the shared instances. The action column ties the tests
 * together: 0 is synchronised, 1 waits for create, 2 for update and 3 for delete. Lists served to
 * the screens leave out rows marked deleted, while storedAction, the pending lists and some
 * lookups by id still see them.
 */
#include "app/database/models/table_access.h"
#include "app/database/connection/native.h"
#include "app/database/models/batch_specification_db.h"
#include "app/database/models/batch_specificationschema_db.h"
#include "app/database/models/category_db.h"
#include "app/database/models/client_db.h"
#include "app/database/models/product_schema_db.h"
#include "app/database/models/specification_db.h"
#include "catalogue_rows.h"
#include "fixtures/encrypted_store.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Keeps the order of the rows, so a comparison with it also checks the reader's order; use
// sortedIds where that order is not part of the test.
template <class R>
QStringList ids(const QList<R>& rows)
{
    QStringList out;
    for (const R& row : rows) {
        // A BatchSpecificationEntry pairs a value with its schema, so the id that counts is the
        // one of its value. The choice has to be made at compile time because the two row shapes
        // are reached through different members.
        if constexpr (std::is_same_v<R, BatchSpecificationEntry>)
            out << row.specification.id;
        else
            out << row.id;
    }
    return out;
}

// For readers whose row order the test does not want to depend on.
template <class R>
QStringList sortedIds(const QList<R>& rows)
{
    QStringList out = ids(rows);
    out.sort();
    return out;
}

// Leaves the rows in the order they came, which lets the list tests check the sorting by name.
template <class R>
QStringList names(const QList<R>& rows)
{
    QStringList out;
    for (const R& row : rows)
        out << row.name;
    return out;
}

client_info client(const QString& id, const QString& name, ClientType type, int action)
{
    // The braces zero the plain numbers and leave the optional fields empty, so two clients built
    // from the same arguments compare equal.
    client_info c{};
    c.id = id;
    c.name = name;
    c.type = int(type);
    c.action = action;
    return c;
}

// Fixes the options to an empty JSON list and the type to string, since the tests that use it vary
// just the name, product type, default flag and action.
batch_specification_schema_info schema(const QString& id, const QString& name, int productType, bool isDefault,
                                       int action)
{
    return {id, name, QStringLiteral("[]"), int(BatchSpecType::string), action, productType, isDefault};
}

// A table's mark-deleted operation with a reader that serves the screens.
struct MarkCase {
    const char* table;
    // Called once per action within one store, so whatever it writes besides the row itself must
    // bear repeating.
    std::function<void(sql::Connection&, const QString& id, int action)> seed;
    std::function<void(const QString& id)> mark;
    // Must read the same product, batch or type that seed writes, or the row would be missing from
    // the list for a reason other than its action.
    std::function<QStringList()> served; // ids the reader returns
};

// The lambdas hold no store: seed is handed a connection and the other two go through the shared
// instances, so one static list serves a fresh store per case.
const QList<MarkCase>& markCases()
{
    static const QList<MarkCase> cases{
        {"category_info",
         [](sql::Connection& c, const QString& id, int a) {
             c.insert(category_info{id, "Steel", sales, a});
         },
         [](const QString& id) { await(CategoryDB::instance().markCategoryDeleted(id)); },
         [] { return ids(await(CategoryDB::instance().getCategories())); }},
        {"specification_info",
         [](sql::Connection& c, const QString& id, int a) {
             c.insert(specification_info{id, "Colour", "Red", a, "p1"});
         },
         [](const QString& id) { await(SpecificationDB::instance().markSpecificationDeleted(id)); },
         [] { return ids(await(SpecificationDB::instance().getProductSpecifications("p1"))); }},
        {"product_schema_info",
         [](sql::Connection& c, const QString& id, int a) {
             c.insert(product_schema_info{id, 2.0, 0, a, "p1", "p2"});
         },
         [](const QString& id) { await(ProductSchemaDB::instance().markDeleteProductSchema(id)); },
         [] { return ids(await(ProductSchemaDB::instance().getProductSchema("p1"))); }},
        {"batch_specification_info",
         [](sql::Connection& c, const QString& id, int a) {
             // The reader returns a value only together with its stored schema, so s1 has to
             // exist. It is replaced rather than inserted because seed runs four times in one
             // store and writes the same s1 each time.
             c.insertOrReplace(schema("s1", "Grade", sales, true, 0));
             c.insert(batch_specification_info{id, "A", a, true, 0, "b1", "s1"});
         },
         [](const QString& id) { await(BatchSpecificationDB::instance().markBatchSpecificationDeleted(id)); },
         [] {
             return ids(await(BatchSpecificationDB::instance().getBatchSpecificationSchemaNameByInventoryId("b1")));
         }},
        {"batch_specificationschema_info",
         [](sql::Connection& c, const QString& id, int a) { c.insert(schema(id, "Grade", sales, false, a)); },
         [](const QString& id) {
             await(BatchSpecificationschemaDB::instance().markBatchSpecificationSchemaDeleted(id));
         },
         [] { return ids(await(BatchSpecificationschemaDB::instance().getAllSchemaByProductType(sales))); }},
        {"client_info",
         [](sql::Connection& c, const QString& id, int a) { c.insert(client(id, "Acme", ClientType::customer, a)); },
         [](const QString& id) { await(ClientDB::instance().markClientAsDeleted(id)); },
         [] { return ids(await(ClientDB::instance().getClients())); }},
    };
    return cases;
}

} // namespace

// Marking depends on the action a row holds. A row still waiting for its create is unknown to the
// server, so it is removed outright; a row with action 0, 2 or 3 ends at 3, so that the deletion
// can still be sent.
TEST(CatalogueDB, MarkDeletedRemovesNeverUploadedRowsAndHidesTheRest)
{
    for (const MarkCase& k : markCases()) {
        SCOPED_TRACE(k.table);
        EncryptedStore store;
        const QList<ActionTypes> states{ActionTypes::none, ActionTypes::create, ActionTypes::update,
                                        ActionTypes::delete_};
        // Each row's id is the name of its own action, so the checks below can name a row by the
        // state it started in.
        for (ActionTypes state : states)
            store.run([&](sql::Connection& c) { k.seed(c, enumName(state), enumIndex(state)); });
        QStringList live = k.served();
        live.sort();
        // Checked before marking: were the row already absent here, the empty list at the end
        // would prove nothing. The row that starts as deleted is hidden from the outset.
        ASSERT_EQ(live, (QStringList{"create", "none", "update"}));

        for (ActionTypes state : states)
            k.mark(enumName(state));
        // An id that matches no row must be accepted quietly and must not create a row, which the
        // lookup of it below confirms.
        k.mark(QStringLiteral("missing"));

        // No value means the row is gone from the table, as opposed to a stored action of 0.
        EXPECT_EQ(storedAction(store, k.table, "create"), std::nullopt);
        for (const char* id : {"none", "update", "delete"})
            EXPECT_EQ(storedAction(store, k.table, id), enumIndex(ActionTypes::delete_)) << id;
        EXPECT_EQ(storedAction(store, k.table, "missing"), std::nullopt);
        EXPECT_EQ(k.served(), QStringList{});
    }
}

// The same rule as for single rows, applied to all lines of one product: of actions 0 to 3, the
// row with 1 disappears and the other three end at 3.
TEST(CatalogueDB, MarkingAProductsLinesDeletedTouchesOnlyThatProductsLines)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        for (int a = 0; a <= 3; ++a) {
            c.insert(specification_info{QStringLiteral("l%1").arg(a), "Colour", "Red", a, "p1"});
            c.insert(product_schema_info{QStringLiteral("m%1").arg(a), 1.5, 0, a, "p1", "p2"});
        }
        // Both rows outside p1's lines wait for create, the state in which a wrongly matched row
        // would be removed, so a filter that reached too far would show up as a missing row.
        c.insert(specification_info{"other", "Colour", "Red", 1, "p2"});
        c.insert(product_schema_info{"component", 1.0, 0, 1, "p9", "p1"}); // names p1 as a component
    });
    await(SpecificationDB::instance().markSpecificationDeletedByProductId("p1"));
    await(ProductSchemaDB::instance().markProductSchemaDeletedByProductId("p1"));

    for (const char* prefix : {"l", "m"}) {
        // The first letter of the id prefix picks the table: l rows are specifications and m rows
        // are bill-of-material lines.
        const char* table = *prefix == 'l' ? "specification_info" : "product_schema_info";
        EXPECT_EQ(storedAction(store, table, prefix + QStringLiteral("1")), std::nullopt) << table;
        for (int a : {0, 2, 3})
            EXPECT_EQ(storedAction(store, table, prefix + QString::number(a)), 3) << table << a;
    }
    EXPECT_EQ(storedAction(store, "specification_info", "other"), 1);
    EXPECT_EQ(storedAction(store, "product_schema_info", "component"), 1);
}

// Two ways of writing over an existing row: the upsert of a batch value skips a field that arrives
// empty, while the write from the server, and the one for clients, take the record as the full
// truth.
TEST(CatalogueDB, UpsertKeepsWhatARecordLeavesEmptyInsertOrReplaceClearsIt)
{
    EncryptedStore store;
    auto& values = BatchSpecificationDB::instance();
    await(values.upsertBatchSpecification({"v1", "A", 1, true, 4, "b1", "s1"}));
    // The order arrives empty and the stored 4 survives, while value, action and tick are
    // overwritten. The action becomes 0 here, which is what lets the server's write below replace
    // the row.
    await(values.upsertBatchSpecification({"v1", "B", 0, false, std::nullopt, "b1", "s1"}));
    EXPECT_EQ(await(values.getBatchSpecificationByInventoryId("b1")),
              (QList<batch_specification_info>{{"v1", "B", 0, false, 4, "b1", "s1"}}));
    // The same record as in the second upsert, yet this time the empty order clears the 4.
    await(TableAccess<batch_specification_info>::storeFromServer({{"v1", "B", 0, false, std::nullopt, "b1", "s1"}}));
    EXPECT_EQ(await(values.getBatchSpecificationByInventoryId("b1")),
              (QList<batch_specification_info>{{"v1", "B", 0, false, std::nullopt, "b1", "s1"}}));

    // A client is always written whole: an address field it lacks is cleared.
    client_info acme = client("k1", "Acme", ClientType::customer, 1);
    acme.email = QStringLiteral("office@acme.example");
    acme.city = QStringLiteral("Pune");
    await(ClientDB::instance().upsertClient(acme));
    // Only the e-mail is emptied; the city stays set, so the comparison of the whole client shows
    // that one field was cleared and the other kept.
    acme.email.reset();
    acme.action = 2;
    await(ClientDB::instance().upsertClient(acme));
    EXPECT_EQ(await(ClientDB::instance().getClientById("k1")), acme);

    // A bulk write replaces a synchronised row whole and leaves one waiting for upload.
    store.run([](sql::Connection& c) {
        c.insert(specification_info{"l1", "Colour", "Red", 0, "p1"});
        c.insert(specification_info{"l2", "Finish", "Matt", 2, "p1"});
    });
    // Both incoming rows move to p2. l1 had action 0 and follows; l2 holds an unsent update
    // (action 2), so the server's version is passed over and the local edit stays under p1.
    await(TableAccess<specification_info>::storeFromServer(
        {{"l1", "Grade", "A", 0, "p2"}, {"l2", "Grade", "B", 0, "p2"}}));
    EXPECT_EQ(await(SpecificationDB::instance().getProductSpecifications("p2")),
              (QList<specification_info>{{"l1", "Grade", "A", 0, "p2"}}));
    EXPECT_EQ(await(SpecificationDB::instance().getProductSpecifications("p1")),
              (QList<specification_info>{{"l2", "Finish", "Matt", 2, "p1"}}));
}

// In each of the three bulk writes the first row is valid and the second is not, so a write that
// stored rows one by one without undoing them would leave the first behind.
TEST(CatalogueDB, ABulkWriteWithOneBadRowStoresNothing)
{
    EncryptedStore store;
    // One character over the limit of 50.
    const QString tooLong(51, QLatin1Char('x'));
    EXPECT_THROW(
        await(CategoryDB::instance().bulkUpsertCategory({{"c1", "Steel", sales, 0}, {"c2", tooLong, sales, 0}})),
        sql::InvalidDataError);
    EXPECT_THROW(await(ClientDB::instance().bulkUpsertClient(
                     {client("k1", "Acme", ClientType::customer, 0), client("k2", "", ClientType::customer, 0)})),
                 sql::InvalidDataError);
    EXPECT_THROW(await(TableAccess<specification_info>::storeFromServer(
                     {{"l1", "Colour", "Red", 0, "p1"}, {"l2", "Colour", "", 0, "p1"}})),
                 sql::InvalidDataError);
    EXPECT_TRUE(await(TableAccess<category_info>::pending()).isEmpty());
    // The pending list above would not show c1 in any case, as it was sent with action 0; looking
    // up the valid first row of each write is what shows that nothing stayed.
    EXPECT_EQ(storedAction(store, "category_info", "c1"), std::nullopt);
    EXPECT_EQ(storedAction(store, "client_info", "k1"), std::nullopt);
    EXPECT_EQ(storedAction(store, "specification_info", "l1"), std::nullopt);

    // Batch specification values take 1 to 50 characters.
    auto& values = BatchSpecificationDB::instance();
    // The longest value that is accepted; the two calls after it try one character more and no
    // character at all.
    EXPECT_NO_THROW(
        await(values.upsertBatchSpecification({"v1", QString(50, QLatin1Char('x')), 1, true, 0, "b1", "s1"})));
    EXPECT_THROW(await(values.upsertBatchSpecification({"v2", tooLong, 1, true, 0, "b1", "s1"})),
                 sql::InvalidDataError);
    EXPECT_THROW(await(values.upsertBatchSpecification({"v3", "", 1, true, 0, "b1", "s1"})), sql::InvalidDataError);
}

// The list is filtered and sorted, the lookup by id is neither, and the name test compares whole
// names of one product type after trimming and without regard to case.
TEST(CatalogueDB, CategoryListsAndTheNameTest)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(category_info{"c1", "steel", sales, 0});
        c.insert(category_info{"c2", "Brass", purchase, 1});
        c.insert(category_info{"c3", "aluminium", sales, 2});
        c.insert(category_info{"c4", "Alloy", sales, 3});
        // An action of 4 is hidden as well, so the list must accept the live actions rather than
        // just exclude 3.
        c.insert(category_info{"c5", "Zinc", sales, 4});
        c.insert(category_info{"c6", "Stainless Steel", sales, 0});
        c.insert(category_info{"c7", QStringLiteral("Ölfarbe"), purchase, 0});
    });
    auto& db = CategoryDB::instance();
    // Both types, live only, in binary order of the names (capitals first).
    EXPECT_EQ(names(await(db.getCategories())),
              (QStringList{"Brass", "Stainless Steel", "aluminium", "steel", "Ölfarbe"}));
    // The lookup by id still returns a category marked deleted, unlike the list above.
    EXPECT_EQ(await(db.getCategoriesById("c4")), (category_info{"c4", "Alloy", sales, 3}));
    EXPECT_EQ(await(db.getCategoriesById("none")), std::nullopt);

    struct Case {
        const char* text;
        int productType;
        bool exists;
    };
    // Part of a name is no match, nor is the name of a deleted category (alloy) or one of the
    // other type. With pattern matching, st%l would find steel and stain_ess steel would find
    // Stainless Steel. ÖLFARBE needs case folding beyond ASCII, which SQLite's built-in comparison
    // does not offer.
    const QList<Case> cases{
        {"steel", sales, true},
        {"STEEL", sales, true},
        {" Steel ", sales, true},
        {"stainless steel", sales, true},
        {"steel", purchase, false},
        {"stainless", sales, false},
        {"stee", sales, false},
        {"", sales, false},
        {"alloy", sales, false},
        {"st%l", sales, false},
        {"stain_ess steel", sales, false},
        {"brass", purchase, true},
        {"ÖLFARBE", purchase, true},
        {"it's", sales, false},
        {"'); DROP TABLE category_info; --", sales, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(await(db.isCategoryNameExists(QString::fromUtf8(k.text), k.productType)), k.exists) << k.text;
    // Five rows are live: seven were inserted, less c4 and c5.
    EXPECT_EQ(await(db.getCategories()).size(), 5); // the typed text never reached the statement
}

// Lists hide the deleted k3, but the lookup by id and the pending list return it, because its
// deletion still has to be uploaded.
TEST(CatalogueDB, ClientListsByTypeAndName)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(client("k1", "acme", ClientType::customer, 0));
        c.insert(client("k2", "Zed", ClientType::supplier, 2));
        c.insert(client("k3", "Bolt", ClientType::customer, 3));
        c.insert(client("k4", "Able", ClientType::customer, 1));
    });
    auto& db = ClientDB::instance();
    EXPECT_EQ(names(await(db.getClients())), (QStringList{"Able", "Zed", "acme"}));
    EXPECT_EQ(names(await(db.getClientsByType(ClientType::customer))), (QStringList{"Able", "acme"}));
    EXPECT_EQ(names(await(db.getClientsByType(ClientType::supplier))), QStringList{"Zed"});
    EXPECT_EQ(await(db.getClientById("k3")), client("k3", "Bolt", ClientType::customer, 3));
    EXPECT_EQ(await(db.getClientActionType("k2")), ActionTypes::update);
    // An unknown id gives none, the same answer as a synchronised client, so this call cannot tell
    // whether a client exists.
    EXPECT_EQ(await(db.getClientActionType("none")), ActionTypes::none);
    EXPECT_EQ(sortedIds(await(TableAccess<client_info>::pending())), (QStringList{"k2", "k3", "k4"}));
}

// The rows differ in one property at a time: s3 is no default, s4 has the other product type, and
// s5 repeats s1's name but is marked deleted, so each reader's filter shows in which ids it drops.
TEST(CatalogueDB, BatchSpecificationSchemaReaders)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(schema("s1", "Product Code", sales, true, 0));
        c.insert(schema("s2", "Day of the Year", sales, true, 1));
        c.insert(schema("s3", "Shift", sales, false, 0));
        c.insert(schema("s4", "Grade", purchase, true, 0));
        c.insert(schema("s5", "Product Code", sales, true, 3));
        c.insert(batch_specification_info{"v1", "Night", 3, true, 0, "b1", "s3"});
    });
    auto& db = BatchSpecificationschemaDB::instance();
    EXPECT_EQ(sortedIds(await(db.getDefualtBatchSpecificationSchema())), (QStringList{"s1", "s2", "s4"}));
    EXPECT_EQ(sortedIds(await(db.getDefualtBatchSpecificationSchemaByProductType(sales))), (QStringList{"s1", "s2"}));
    EXPECT_EQ(ids(await(db.getDefualtBatchSpecsSchemaByNameProductType("Product Code", sales))), QStringList{"s1"});
    // The name must match in case here, unlike the name test for categories.
    EXPECT_EQ(ids(await(db.getDefualtBatchSpecsSchemaByNameProductType("product code", sales))), QStringList{});
    EXPECT_EQ(ids(await(db.getDefualtBatchSpecsSchemaByNameProductType("Product Code", purchase))), QStringList{});
    EXPECT_EQ(sortedIds(await(db.getAllSchemaByProductType(sales))), (QStringList{"s1", "s2", "s3"}));
    // Reading by id returns s5 although it is marked deleted.
    EXPECT_EQ(await(db.getBatchSpecificationSchema("s5")), schema("s5", "Product Code", sales, true, 3));
    EXPECT_EQ(await(db._getBatchSpecificationSchemaAction("s2")), ActionTypes::create);
    EXPECT_EQ(sortedIds(await(TableAccess<batch_specification_schema_info>::pending())), (QStringList{"s2", "s5"}));

    // A schema is in use while any value names it, even a value marked deleted.
    EXPECT_TRUE(await(db.isSchemaUsed("s3")));
    EXPECT_FALSE(await(db.isSchemaUsed("s4")));

    // No length limit on the name or the options.
    const batch_specification_schema_info odd{
        "s6", "", QString(5000, QLatin1Char('o')), int(BatchSpecType::array), 1, sales, false};
    await(db.upsertBatchSpecificationSchema(odd));
    EXPECT_EQ(await(db.getBatchSpecificationSchema("s6")), odd);
}

// Values and schemas are joined when read: a value marked deleted (v2) or without a stored schema
// (v4) drops out, but a schema that is merely marked deleted (s2) still comes with its value v3.
TEST(CatalogueDB, ABatchsValuesComeWithTheirStoredSchemas)
{
    EncryptedStore store;
    store.run([](sql::Connection& c) {
        c.insert(schema("s1", "Grade", sales, true, 0));
        c.insert(schema("s2", "Shift", sales, true, 3));
        c.insert(batch_specification_info{"v1", "A", 0, true, 0, "b1", "s1"});
        c.insert(batch_specification_info{"v2", "B", 3, true, 1, "b1", "s1"}); // marked deleted
        c.insert(batch_specification_info{"v3", "Night", 1, false, std::nullopt, "b1",
                                          "s2"}); // its schema is marked deleted
        c.insert(batch_specification_info{"v4", "X", 0, true, 2, "b1", "gone"}); // its schema is missing
        c.insert(batch_specification_info{"v5", "A", 0, true, 0, "b2", "s1"});
    });
    auto& db = BatchSpecificationDB::instance();
    QList<BatchSpecificationEntry> entries = await(db.getBatchSpecificationSchemaNameByInventoryId("b1"));
    // Sorted by the value's id so that the comparison does not rest on the order in which the
    // reader returns entries.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.specification.id < b.specification.id; });
    EXPECT_EQ(entries,
              (QList<BatchSpecificationEntry>{
                  {{"v1", "A", 0, true, 0, "b1", "s1"}, schema("s1", "Grade", sales, true, 0)},
                  {{"v3", "Night", 1, false, std::nullopt, "b1", "s2"}, schema("s2", "Shift", sales, true, 3)}}));
    // The plain reader makes no join and no check of the action, so it returns all four values of
    // b1, including v2 and v4.
    EXPECT_EQ(sortedIds(await(db.getBatchSpecificationByInventoryId("b1"))), (QStringList{"v1", "v2", "v3", "v4"}));
    EXPECT_EQ(sortedIds(await(TableAccess<batch_specification_info>::pending())), (QStringList{"v2", "v3"}));
    EXPECT_EQ(await(db._getBatchSpecificationAction("v2")), ActionTypes::delete_);
    // setAction and removeById return the number of rows they touched, so the second removal of v4
    // gives 0 instead of failing.
    EXPECT_EQ(await(TableAccess<batch_specification_info>::setAction("v3", ActionTypes::none)), 1);
    EXPECT_EQ(await(TableAccess<batch_specification_info>::removeById("v4")), 1);
    EXPECT_EQ(await(TableAccess<batch_specification_info>::removeById("v4")), 0);
}

// Reading by id differs here from categories and clients: a specification or line marked deleted
// is not returned, and its state can be learnt only from the action reader or the pending list.
TEST(CatalogueDB, SpecificationsAndBillOfMaterialLines)
{
    EncryptedStore store;
    // Without a product there is nothing to read, and the file is not even opened.
    EXPECT_EQ(await(SpecificationDB::instance().watchSpecifications(std::nullopt)), QList<specification_info>{});
    // Has to come before the first store.run, which opens the database and so creates the file.
    EXPECT_FALSE(QFile::exists(databaseFile()));

    store.run([](sql::Connection& c) {
        for (int a = 0; a <= 3; ++a) {
            c.insert(specification_info{QStringLiteral("l%1").arg(a), "Colour", "Red", a, "p1"});
            c.insert(product_schema_info{QStringLiteral("m%1").arg(a), 0.5, 1, a, "p1", "p2"});
        }
    });
    EXPECT_TRUE(QFile::exists(databaseFile()));
    auto& specs = SpecificationDB::instance();
    EXPECT_EQ(sortedIds(await(specs.watchSpecifications(QStringLiteral("p1")))), (QStringList{"l0", "l1", "l2"}));
    EXPECT_EQ(await(specs.getSpecificationById("l3")), std::nullopt);
    EXPECT_EQ(await(specs._getSpecificationAction("l3")), ActionTypes::delete_);
    EXPECT_EQ(sortedIds(await(TableAccess<specification_info>::pending())), (QStringList{"l1", "l2", "l3"}));
    // Clearing the action takes l1 off the list of rows waiting for upload but leaves it stored,
    // which is why the removal on the next line still finds one row.
    EXPECT_EQ(await(TableAccess<specification_info>::setAction("l1", ActionTypes::none)), 1);
    EXPECT_EQ(await(TableAccess<specification_info>::removeById("l1")), 1);

    auto& lines = ProductSchemaDB::instance();
    EXPECT_EQ(sortedIds(await(lines.watchProductSchema("p1"))), (QStringList{"m0", "m1", "m2"}));
    EXPECT_EQ(await(lines.getProductSchemaById("m3")), std::nullopt);
    EXPECT_EQ(await(lines._getProductSchema("m3")), ActionTypes::delete_);
    EXPECT_EQ(sortedIds(await(TableAccess<product_schema_info>::pending())), (QStringList{"m1", "m2", "m3"}));
    EXPECT_EQ(await(TableAccess<product_schema_info>::setAction("missing", ActionTypes::none)), 0);
    // Amount, action and component change together while id and product stay the same, so the
    // existing line is rewritten rather than a second one added.
    await(lines.upsertProductSchema({"m0", 0.75, 2, 2, "p1", "p3"}));
    EXPECT_EQ(await(lines.getProductSchemaById("m0")), (product_schema_info{"m0", 0.75, 2, 2, "p1", "p3"}));
    await(TableAccess<product_schema_info>::removeById("m0"));
    // The removed line reads as none, just as a synchronised one would; the action alone does not
    // show that a row is gone.
    EXPECT_EQ(await(lines._getProductSchema("m0")), ActionTypes::none);
}
