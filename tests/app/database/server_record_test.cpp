/*
 * Pins how rows turn into server records and server records into rows. The fixture signs a user in
 * first, because outgoing records take their user_id from the service's auth store, and the tests
 * then compare JSON members or whole rows. Separate tests cover table forms that derive refuses,
 * wire dates on their own, the limits of whole numbers, and a status row sent to a running server
 * and read back. Rows read from a record have action 0, whatever was sent. The date checks need
 * the local time zone to be UTC+05:30.
 */
#include "app/connection/pocketbase_service.h"
#include "app/connection/server_conversions.h"
#include "fixtures/await.h"
#include "fixtures/pocketbase_server.h"
#include "platform/pocketbase/record_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Malformed text gives an empty object and no error, so a typing mistake in a test record shows up
// as missing members.
QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

class ServerRecords : public ::testing::Test {
protected:
    void SetUp() override { signIn(QStringLiteral("user00000000001")); }
    // Drops the service, so neither its signed-in user nor its server address reaches the next
    // test.
    void TearDown() override { PocketBaseService::resetInstance(); }

    // Puts a user straight into the auth store, with a token no server issued; the conversions
    // here need just the id. Calling it again within a test switches the user.
    static void signIn(const QString& userId)
    {
        pb::RecordModel user;
        user.id = userId;
        PocketBaseService::instance().pb().authStore().save(QStringLiteral("token"), user);
    }

    // 10:20:30 less 5:30 is 04:50:30, so this is the instant the records below write as 2024-05-01
    // 04:50:30Z.
    const QDateTime may1 = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30)); // local time, UTC+05:30 in tests
};

} // namespace

TEST_F(ServerRecords, IsDeletedIsSentOnlyWhenDeletingExceptForSchemas)
{
    // The same row converted twice, without and with the deleting argument.
    struct Case {
        const char* table;
        QJsonObject plain;
        QJsonObject deleting;
    };
    const category_info category{"c1", "Metals", 0, 1};
    const specification_info spec{"s1", "Grade", "A", 1, "p1"};
    const product_schema_info bom{"b1", 2.5, 0, 1, "p1", "p2"};
    const client_info client{"k1", "Acme", 0, 2};
    const inventory_info batch{"i1", "B1", 1, "p1", "d1"};
    const batch_specification_info value{"v1", "H42", 1, true, std::nullopt, "i1", "sc1"};
    // The conversions run while this list is built, so the objects carry the user signed in at
    // that point.
    const QList<Case> cases{
        {"category", CategoryInfoExtended::toPocketbaseObject(category),
         CategoryInfoExtended::toPocketbaseObject(category, true)},
        {"specification", SpecificationInfoExtended::toPocketbaseObject(spec),
         SpecificationInfoExtended::toPocketbaseObject(spec, true)},
        {"bom", ProductSchemaInfoExtended::toPocketbaseObj(bom), ProductSchemaInfoExtended::toPocketbaseObj(bom, true)},
        {"client", ClientInfoExtended::toPocketbaseObj(client), ClientInfoExtended::toPocketbaseObj(client, true)},
        {"batch", InventoryInfoExtended::toPocketbaseObject(batch),
         InventoryInfoExtended::toPocketbaseObject(batch, true)},
        {"batch value", BatchSpecificationInfoExtended::toPocketbaseObject(value),
         BatchSpecificationInfoExtended::toPocketbaseObject(value, true)},
    };
    for (const Case& k : cases) {
        // The key must be absent, not false, when the row is not being deleted.
        EXPECT_FALSE(k.plain.contains(QStringLiteral("isdeleted"))) << k.table;
        EXPECT_EQ(k.deleting.value(QStringLiteral("isdeleted")), QJsonValue(true)) << k.table;
        EXPECT_EQ(k.plain.value(QStringLiteral("user_id")), QJsonValue(QStringLiteral("user00000000001"))) << k.table;
    }
    // Schemas are the exception: their record has isdeleted in both cases, false or true.
    const batch_specification_schema_info schema{"sc1", "Heat", "[]", 1, 1, 0, true};
    EXPECT_EQ(BatchSpecificationSchemaInfoExtended::toPocketbaseObj(schema).value(QStringLiteral("isdeleted")),
              QJsonValue(false));
    EXPECT_EQ(BatchSpecificationSchemaInfoExtended::toPocketbaseObj(schema, true).value(QStringLiteral("isdeleted")),
              QJsonValue(true));
    // The server's key is is_default, while the column in the local table is spelled isdefualt.
    EXPECT_EQ(BatchSpecificationSchemaInfoExtended::toPocketbaseObj(schema).value(QStringLiteral("is_default")),
              QJsonValue(true));

    // Another user sends the same row in their own name; nobody signed in sends nothing.
    signIn(QStringLiteral("user00000000002"));
    // The row is the one converted above, so the user is looked up at each conversion and not
    // remembered.
    EXPECT_EQ(CategoryInfoExtended::toPocketbaseObject(category).value(QStringLiteral("user_id")),
              QJsonValue(QStringLiteral("user00000000002")));
    PocketBaseService::instance().pb().authStore().clear();
    // Without a user there is no owner to write, so the conversion throws and gives no record.
    EXPECT_THROW(CategoryInfoExtended::toPocketbaseObject(category), std::runtime_error);
}

TEST_F(ServerRecords, ValuesTravelAsTheServerExpects)
{
    // Only the first address line is given; the fields after it stay empty.
    const client_info client{"k1", "Acme", 1, 2, QStringLiteral("Road 1")};
    const QJsonObject sentClient = ClientInfoExtended::toPocketbaseObj(client);
    // A client's record carries the row's action, which the category record, for one, leaves out.
    EXPECT_EQ(sentClient.value(QStringLiteral("action")), QJsonValue(2));
    // An empty optional of a client goes out as an explicit null. Undefined, the result for a
    // missing key, would not compare equal.
    EXPECT_EQ(sentClient.value(QStringLiteral("city")), QJsonValue(QJsonValue::Null));

    const inventory_doc_info doc{"d1", may1, 0, "DOC_001"};
    const QJsonObject sentDoc = InventoryDocInfoExtended::toPocketbaseObj(doc);
    // A document differs from a client here: its empty JSON fields are left out altogether.
    EXPECT_FALSE(sentDoc.contains(QStringLiteral("details")));
    EXPECT_FALSE(sentDoc.contains(QStringLiteral("extras")));
    // The local 10:20:30 goes out in UTC, with a T between date and time and always three digits
    // of milliseconds.
    EXPECT_EQ(sentDoc.value(QStringLiteral("inventory_date")), QJsonValue(QStringLiteral("2024-05-01T04:50:30.000Z")));

    const batch_specification_info value{"v1", "H42", 1, true, std::nullopt, "i1", "sc1"};
    // An order that is not set goes out as 0, not as null.
    EXPECT_EQ(BatchSpecificationInfoExtended::toPocketbaseObject(value).value(QStringLiteral("order")), QJsonValue(0));

    const inventory_status_info status{"s1", "[15,15]", 0, "[1.0,2.5]", 0.5, "", may1, 1, "i1", "s1"};
    const QJsonObject sentStatus = InventoryStatusInfoExtended::toPocketbaseObj(status);
    EXPECT_EQ(sentStatus.value(QStringLiteral("date")), QJsonValue(QStringLiteral("2024-05-01T04:50:30.000Z")));
    // The list is sent as a string holding its text as stored, not as a JSON array.
    EXPECT_EQ(sentStatus.value(QStringLiteral("unit_value")), QJsonValue(QStringLiteral("[1.0,2.5]")));
    // The server's key has a capital I, unlike the column parent_status_id.
    EXPECT_EQ(sentStatus.value(QStringLiteral("parent_status_Id")), QJsonValue(QStringLiteral("s1")));
    // The date is not sent, because reading a product back takes it from the server's created
    // member.
    EXPECT_FALSE(ProductInfoExtended::toPocketbaseObj(product_info{"p1", "Rod", "P_001"})
                     .contains(QStringLiteral("product_date")));
}

TEST_F(ServerRecords, IncomingRecordsBecomeRowsInStateNone)
{
    const client_info client = ClientInfoExtended::toClientInfo(json(
        R"({"id":"k1","name":"Acme","type":1,"action":2,"addr1":"Road 1","addr2":"","city":"","state":"S","pin":"",)"
        R"("phone":"","email":"","gstin":"","isdeleted":false})"));
    // The record says 2, but action tracks this device's own pending work, so an incoming row
    // starts at 0.
    EXPECT_EQ(client.action, 0);
    EXPECT_EQ(client.addr1, QStringLiteral("Road 1"));
    // The server's empty text stands for no value and becomes nullopt.
    EXPECT_EQ(client.city, std::nullopt);

    const inventory_doc_info doc = InventoryDocInfoExtended::fromJson(json(
        R"({"id":"d1","type":3,"dc_no":"DOC_9","inventory_date":"2024-05-01 04:50:30.123Z","details":{"b":[1,2]},"invoice_no":null})"));
    EXPECT_EQ(doc.type, 3);
    // A nested object is kept in the row as its JSON text.
    EXPECT_EQ(doc.details, QStringLiteral(R"({"b":[1,2]})"));
    EXPECT_EQ(doc.extras, std::nullopt);
    // The record's .123 is dropped: may1 has no milliseconds, and the two must be equal.
    EXPECT_EQ(doc.inventoryDate, may1);

    const inventory_status_info status = InventoryStatusInfoExtended::toInventoryStatusInfo(
        json(R"({"id":"s1","date":"2024-05-01T04:50:30.000Z","note":"","parent_status_Id":"p1","unit":2,"used":3,)"
             R"("unit_value":[1.5,2.0],"states_map":[1, 1, 3],"inventory_id":"i1"})"));
    // The two lists of a status row are written differently: unit_value gets a space after each
    // comma and keeps 2.0 as a decimal, while states_map is compact.
    EXPECT_EQ(status.unitValue, QStringLiteral("[1.5, 2.0]"));
    EXPECT_EQ(status.statesMap, QStringLiteral("[1,1,3]"));
    // The record has 3 without a decimal point; a real field accepts a whole number.
    EXPECT_EQ(status.used, 3.0);
    EXPECT_EQ(status.parentStatusId, QStringLiteral("p1"));
    EXPECT_EQ(status.date, may1);

    // A quantity may arrive as a number or as text holding one, and both give the same value.
    for (const auto& [wire, expected] : {std::pair{"2", 2.0}, std::pair{"2.5", 2.5}, std::pair{"\"2.5\"", 2.5}}) {
        const QByteArray text =
            QByteArray(R"({"id":"b1","quantity":)") + wire + R"(,"sale_product":"a","purchase_product":"b","unit":0})";
        EXPECT_EQ(ProductSchemaInfoExtended::toProductSchemaInfo(QJsonDocument::fromJson(text).object()).quantity,
                  expected)
            << wire;
    }
    // Null is taken here and means no order, although null is refused for a category's name.
    EXPECT_EQ(BatchSpecificationInfoExtended::toBatchSpecificationInfo(
                  json(R"({"id":"v1","value":"x","schema_id":"s","inventory_id":"i","selected":true,"order":null})"))
                  .order,
              std::nullopt);

    const product_info product = ProductInfoExtended::toProductInfo(json(
        R"({"id":"p1","name":"Rod","code":"P_001","description":null,"enabled":true,"type":1,"pkg_multiplier":1,)"
        R"("category_id":null,"base_unit":4,"extras":null,"created":"2024-05-01 04:50:30.000Z","updated":"2025-01-01 00:00:00.000Z"})"));
    EXPECT_EQ(product.productDate, may1) << "a product is dated by its creation, not its last change";

    // The server's record id lands in the row's id column, while the row itself is identified by
    // key.
    const preference_info preference =
        PreferenceInfoExtension::toPrefInfo(json(R"({"id":"srv000000000001","key":"saleStages","value":"[]"})"));
    EXPECT_EQ(preference, (preference_info{"saleStages", QStringLiteral("[]"), QStringLiteral("srv000000000001"), 0}));
}

// Every synchronised table's record: the collection it goes to, exactly the keys it carries,
// and a full row that comes back from its own record as it was (in state none).
TEST_F(ServerRecords, EveryTableSendsItsKeysAndReadsItsOwnRecordBack)
{
    // Every record carries user_id, so it is taken out here and need not be repeated in each list
    // below.
    const auto keysOf = [](const QJsonObject& record) {
        QStringList keys = record.keys();
        keys.removeOne(QStringLiteral("user_id"));
        keys.sort();
        return keys;
    };
    // Takes one filled row through the whole trip: collection name, keys sent, then back to a row.
    // Extra holds members that the server adds by itself and the reader needs.
    const auto check = [&](const auto& row, const char* collection, QStringList keys, QJsonObject extra = {}) {
        using R = std::decay_t<decltype(row)>;
        const QString table = QLatin1String(collection);
        EXPECT_EQ(ServerRecord::mappingOf<R>().collection, table);
        QJsonObject record = ServerRecord::toRecord(row, QStringLiteral("u1"));
        keys.sort();
        EXPECT_EQ(keysOf(record), keys) << collection;
        // Added after the keys were compared, so these members do not count as sent.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            record.insert(it.key(), it.value());
        // Reading sets action to 0, so the expected row is the original with just that changed.
        R expected = row;
        expected.action = 0;
        EXPECT_EQ(ServerRecord::fromRecord<R>(record), expected) << collection;
    };
    check(category_info{"c1", "Metals", 1, 1}, "product_category_info", {"id", "name", "product_type"});
    // The created member is supplied because the record does not carry the product's date; without
    // it the date could not come back as may1.
    check(product_info{"p1", "Rod", "P_001", QStringLiteral("steel"), true, 1, 4, 2, 1, may1, QStringLiteral("{}"),
                       QStringLiteral("c1")},
          "product_info",
          {"id", "name", "code", "description", "enabled", "type", "pkg_multiplier", "category_id", "base_unit",
           "extras"},
          {{QStringLiteral("created"), QStringLiteral("2024-05-01 04:50:30.000Z")}});
    check(specification_info{"s1", "Grade", "A", 1, "p1"}, "product_specification_info",
          {"id", "field", "value", "product_id"});
    check(product_schema_info{"b1", 2.5, 3, 1, "p1", "p2"}, "product_schema_info",
          {"id", "quantity", "sale_product", "purchase_product", "unit"});
    // Action is among the keys here, as it is for no other table in this test.
    check(client_info{"k1", "Acme", 1, 0, QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("c"),
                      QStringLiteral("s"), QStringLiteral("p"), QStringLiteral("ph"), QStringLiteral("e"),
                      QStringLiteral("g")},
          "client_info",
          {"id", "name", "type", "action", "addr1", "addr2", "city", "state", "pin", "phone", "email", "gstin"});
    // Details and extras are given as compact JSON already, since they come back in that form and
    // are compared as text.
    check(inventory_doc_info{"d1", may1, 2, "DOC_1", QStringLiteral("INV"), QStringLiteral("PO"),
                             QStringLiteral(R"({"a":1})"), QStringLiteral(R"({"v":"x"})"), 1, QStringLiteral("k1")},
          "inventory_doc_info",
          {"id", "type", "dc_no", "invoice_no", "po_no", "details", "extras", "inventory_date", "client_id"});
    check(inventory_info{"i1", "B1", 1, "p1", "d1"}, "inventory_info",
          {"id", "batch_no", "product_id", "inventory_doc_id"});
    // The stages are compact and the unit values have a space after the comma, each in the form
    // its reader writes; otherwise the texts would differ after the trip.
    check(inventory_status_info{"r1", "[15,15]", 1, "[1.0, 2.5]", 0.5, "moved", may1, 1, "i1", "r0"},
          "inventory_status_info",
          {"id", "date", "note", "parent_status_Id", "unit", "used", "unit_value", "states_map", "inventory_id",
           "made_change"});
    // Order has a value, because an empty one goes out as 0 and would not return as nullopt.
    check(batch_specification_info{"v1", "H42", 1, true, 3, "i1", "sc1"}, "batch_specification_info",
          {"id", "value", "schema_id", "inventory_id", "selected", "order"});
    // The list includes isdeleted, which a schema's record has even when nothing is being deleted.
    check(batch_specification_schema_info{"sc1", "Heat", "[]", 1, 1, 1, true}, "batch_specification_schema_info",
          {"id", "name", "option", "type", "is_default", "product_type", "isdeleted"});
    check(preference_info{"saleStages", QStringLiteral("[]"), QStringLiteral("srv000000000001"), 0}, "preference_info",
          {"id", "key", "value"});
}

// A table's server form that does not fit its declaration is a mistake in the code: it fails
// when the record is first worked out, not with a wrong record on the wire.
TEST(ServerRecordForms, AFormThatDoesNotFitItsTableIsRefused)
{
    using namespace ServerRecord;
    EXPECT_THROW(derive(sql::tableInfo<image_info>()), std::logic_error) << "kept on the device only";
    // The misspelled column is intended: a form naming a column that the table does not have must
    // be caught, or the override would silently do nothing.
    EXPECT_THROW(derive(sql::tableInfo<product_schema_info>(),
                        {{{"qantity", nullptr, Wire::NumericText}}, DeletedKey::WhenDeleting, nullptr}),
                 std::logic_error)
        << "an override of a column the table lacks";
    // No form is passed, so the optional order column would need a default way to travel, and
    // there is none; the table has to state one.
    EXPECT_THROW(derive(sql::tableInfo<batch_specification_info>()), std::logic_error)
        << "an optional integer has no plain carriage";
    // The counterpart: a table of plain columns needs no form of its own.
    EXPECT_NO_THROW(derive(sql::tableInfo<category_info>()));
}

TEST_F(ServerRecords, MalformedRecordsAreRefused)
{
    // In turn: no id, null in a required text, a number sent as text, and a fraction where a whole
    // number belongs.
    for (const char* bad :
         {R"({"name":"Metals","product_type":0})", R"({"id":"c1","name":null,"product_type":0})",
          R"({"id":"c1","name":"Metals","product_type":"0"})", R"({"id":"c1","name":"Metals","product_type":0.5})"}) {
        EXPECT_THROW(CategoryInfoExtended::toCategoryInfo(json(bad)), ServerRecord::TypeError) << bad;
    }
    // This record has a null address and lacks the other contact members. An empty string is what
    // reads as no value for a client.
    EXPECT_THROW(ClientInfoExtended::toClientInfo(json(R"({"id":"k1","name":"Acme","type":1,"addr1":null})")),
                 ServerRecord::TypeError);
}

// A JSON field comes back as the compact JSON the writer makes of it, whole numbers (a row's
// stages) written directly or not.
TEST_F(ServerRecords, AJsonFieldIsStoredAsItsCompactText)
{
    // Numbers are normalised on the way: 2.0 is stored as 2 and 1.0e3 as 1000. Nested values keep
    // their structure and lose just the spaces.
    const QList<std::pair<const char*, const char*>> cases{
        {"[1, 1, 3]", "[1,1,3]"},      {"[]", "[]"},
        {"[1.5, 2.0]", "[1.5,2]"},     {"[-3, 0, 1000000]", "[-3,0,1000000]"},
        {"[1.0e3]", "[1000]"},         {"[true, null, \"a\"]", "[true,null,\"a\"]"},
        {"[[1], {\"b\": 2}]", "[[1],{\"b\":2}]"},
    };
    for (const auto& [wire, stored] : cases) {
        // The value is spliced in unquoted, so each case reaches the reader as JSON and not as a
        // string.
        const QByteArray record = QByteArray(R"({"id":"s1","date":"2024-05-01T04:50:30.000Z","note":"",)")
            + R"("parent_status_Id":"p1","unit":2,"used":3,"unit_value":[1.5],"inventory_id":"i1","states_map":)" + wire
            + "}";
        EXPECT_EQ(InventoryStatusInfoExtended::toInventoryStatusInfo(json(record)).statesMap, QLatin1String(stored))
            << wire;
    }
}

// The form every record carries is read digit by digit; every other text goes to the general
// ISO-8601 parse. Both give the same instant, and neither takes a day or time that does not exist.
TEST(ServerRecordDates, AWireDateReadsAsItsInstantInEveryFormItComesIn)
{
    // Works out the expected instant from its parts, independently of the parser under test.
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc()).toMSecsSinceEpoch();
    };
    // The first three and the 1969 case have the full form with three digits of milliseconds; the
    // others leave digits out, use an offset (10:20:30 at +05:30 is 04:50:30 UTC), add spaces, or
    // name something that does not exist. 2024 has a 29 February and 2023 has not. The 1969 case
    // is one millisecond before the epoch, so its correct result is -1 and that number cannot
    // double as a sign of failure.
    const QList<std::pair<const char*, std::optional<qint64>>> cases{
        {"2024-05-01 04:50:30.123Z", utc(2024, 5, 1, 4, 50, 30, 123)},
        {"2024-05-01T04:50:30.123Z", utc(2024, 5, 1, 4, 50, 30, 123)},
        {"2024-02-29 23:59:59.999Z", utc(2024, 2, 29, 23, 59, 59, 999)},
        {"1969-12-31 23:59:59.999Z", -1},
        {"2024-05-01 04:50:30Z", utc(2024, 5, 1, 4, 50, 30, 0)},
        {"2024-05-01 10:20:30.000+05:30", utc(2024, 5, 1, 4, 50, 30, 0)},
        {" 2024-05-01 04:50:30.000Z ", utc(2024, 5, 1, 4, 50, 30, 0)},
        {"2023-02-29 00:00:00.000Z", std::nullopt},
        {"2024-13-01 00:00:00.000Z", std::nullopt},
        {"2024-05-01 04:60:30.000Z", std::nullopt},
        {"2024-05-01 04:50:61.000Z", std::nullopt},
        {"2024-05-0x 04:50:30.000Z", std::nullopt},
        {"2024-05-01 04:50:30.00xZ", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const QDateTime read = ServerRecord::fromWireDate(QLatin1String(text));
        // Validity is asked first, because an invalid QDateTime has no meaningful millisecond
        // count to compare.
        EXPECT_EQ(read.isValid() ? std::optional(read.toMSecsSinceEpoch()) : std::nullopt, expected) << text;
    }
}

// A whole number is taken only when the field's own type holds it: no other number is stored
// in its place, and a number beyond every integer type is refused before any cast.
TEST_F(ServerRecords, WholeNumbersBeyondTheFieldsTypeAreRefused)
{
    const auto category = [](const char* number) {
        return CategoryInfoExtended::toCategoryInfo(
            json(QByteArray(R"({"id":"c1","name":"Metals","product_type":)") + number + "}"));
    };
    // 4294967297 is 2^32 + 1, which cut to 32 bits would pass as 1. 2147483648 and -2147483649 lie
    // one outside the 32-bit range, 9223372036854775808 is 2^63 and one outside the 64-bit range,
    // and 1e308 is far beyond both.
    for (const char* beyond : {"4294967297", "9007199254740992", "2147483648", "-2147483649", "9223372036854775808",
                               "1e308", "-1e308"})
        EXPECT_THROW(category(beyond), ServerRecord::TypeError) << beyond;
    // Both ends of the 32-bit range are themselves accepted.
    EXPECT_EQ(category("2147483647").productType, 2147483647);
    EXPECT_EQ(category("-2147483648").productType, -2147483648LL);

    // Order is optional and goes through a conversion of its own, so its limit is checked
    // separately.
    const auto order = [](const char* number) {
        return BatchSpecificationInfoExtended::toBatchSpecificationInfo(json(
            (QByteArray(R"({"id":"b1","value":"7","schema_id":"s1","inventory_id":"i1","selected":true,"order":)") + number
             + "}")
                .constData()));
    };
    // Too large a number is an error here, not an absent order.
    EXPECT_THROW(order("2147483648"), ServerRecord::TypeError);
    EXPECT_EQ(order("12").order, 12);
}

TEST_F(ServerRecords, AStatusRowRoundTripsThroughTheRealServer)
{
    PocketBaseServer server;
    // SetUp has already created a service, so it is dropped and the next use creates one after the
    // address below is set.
    PocketBaseService::resetInstance();
    qputenv("TARN_SERVER_URL", server.baseUrl().toString().toUtf8());
    // These references belong to the current service, so no reset may come between here and their
    // last use.
    auto& client = PocketBaseService::instance().pb();
    auto& users = client.collection(QStringLiteral("users"));
    // The order of the next steps matters: the company needs its owner's id, and the user needs
    // the company's id.
    const pb::RecordModel user = await(users.create({{QStringLiteral("email"), QStringLiteral("o@x.test")},
                                                     {QStringLiteral("password"), QStringLiteral("password-1")},
                                                     {QStringLiteral("passwordConfirm"), QStringLiteral("password-1")},
                                                     {QStringLiteral("account_type"), 0}}));
    await(users.authWithPassword(QStringLiteral("o@x.test"), QStringLiteral("password-1")));
    const pb::RecordModel company = await(
        client.collection(QStringLiteral("company_info"))
            .create({{QStringLiteral("company_name"), QStringLiteral("Acme")}, {QStringLiteral("owner"), user.id}}));
    await(users.update(user.id, {{QStringLiteral("company_id"), company.id}}));
    // Signs in again now that the company is set, so the session starts from the user's updated
    // record.
    await(users.authWithPassword(QStringLiteral("o@x.test"), QStringLiteral("password-1")));

    // The ids have 15 characters, PocketBase's usual length. The row names itself as its parent.
    const inventory_status_info row{"s00000000000001", "[15,15,17]", 1, "[1.0,2.5,0.0]",   1.25,
                                    "moved",           may1,         1, "i00000000000001", "s00000000000001"};
    const pb::RecordModel stored = await(client.collection(QStringLiteral("inventory_status_info"))
                                             .create(InventoryStatusInfoExtended::toPocketbaseObj(row)));
    // Reads the record the server answered with, so what is compared has been through its storage.
    const inventory_status_info back = InventoryStatusInfoExtended::toInventoryStatusInfo(stored.toJson());
    EXPECT_EQ(back.statesMap, row.statesMap);
    // Compared with a literal and not with the row: "[1.0,2.5,0.0]" was sent, and reading writes
    // the list anew with a space after each comma.
    EXPECT_EQ(back.unitValue, QStringLiteral("[1.0, 2.5, 0.0]"));
    EXPECT_EQ(back.date, row.date);
    // The row was sent with action 1 and comes back with nothing pending.
    EXPECT_EQ(back.action, 0);
    // Environment variables last for the whole process, so the address is removed before later
    // tests create a service.
    qunsetenv("TARN_SERVER_URL");
}
