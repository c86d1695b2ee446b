/*
 * Saves products through the editor's controller and reads the result back from a PocketBase
 * server. A save writes rows whose action is above zero and starts a push; waitForPush() waits
 * until no such row is left, and only then are the server's records compared. Both sides use the
 * same ids, so the records are looked up by the ids taken from the controller.
 */
#include "app/connection/pocketbase_service.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "platform/pocketbase/record_service.h"
#include "products_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace ProductsFixture;

namespace {

class ProductPushTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order is fixed: the user is created with the company's id, and signing in needs the
        // user.
        const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
        ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
        ServerAccounts::signIn(server, QStringLiteral("owner1"));
        await(PreferenceDB::instance().putString(Preferences::saleDefualtProudctSpecs,
                                                 QStringLiteral(R"(["Colour","Size"])")));
    }
    void TearDown() override
    {
        // Controllers go first, then the work they left is drained, and the service is reset last
        // because that work may still use it.
        rx::Registry::instance().reset();
        drain(store);
        PocketBaseService::resetInstance();
    }

    // The server's records of a collection by id.
    QHash<QString, QJsonObject> records(const QString& collection)
    {
        QHash<QString, QJsonObject> out;
        // The full list also holds records flagged as deleted, which the second half of the test
        // relies on.
        for (const pb::RecordModel& record :
             await(PocketBaseService::instance().pb().collection(collection).getFullList()))
            out.insert(record.id, record.data);
        return out;
    }

    // The push the save started has reached every row of the product area.
    void waitForPush()
    {
        // Counts the rows with an action above zero in all three tables, since the product, its
        // specifications and its lines are uploaded as separate records.
        const auto pending = [this] {
            return store.run([](sql::Connection& c) {
                return c.select<product_info>(QStringLiteral("\"action\" > 0")).size()
                    + c.select<specification_info>(QStringLiteral("\"action\" > 0")).size()
                    + c.select<product_schema_info>(QStringLiteral("\"action\" > 0")).size();
            });
        };
        // Polls for up to 20 seconds. A failure leaves only this helper, and the message counts
        // the rows that remain.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pending() == 0; }, 20000)) << pending() << " rows still wait";
    }

    PocketBaseServer server;
    EncryptedStore store;
    RecordingPrompts prompts;
};

TEST_F(ProductPushTest, ASavedProductReachesTheServerWithItsIdsAndItsDeletionsFollow)
{
    // The action 1 makes steel wait for upload too; the line saved below refers to it.
    store.run([](sql::Connection& c) { c.insert(product("steel", "P_001", ProductType::purchase, 1)); });
    auto editor = open(store, std::nullopt, ProductType::sales);
    editor->name.text.set(QStringLiteral("Frame"));
    editor->selectedBaseUnit.set(4);
    ASSERT_EQ(editor->specEntries.size(), 2);
    // Index 1 is Size. Colour at index 0 stays empty, so one specification is expected on the
    // server.
    editor->specEntries.at(1)->value.set(QStringLiteral("XL"));
    editor->onBomProductSelect(editor->bomCandidates.at(0));
    editor->bomRows.at(0)->quantity.text.set(QStringLiteral("2.5"));
    editor->bomRows.at(0)->unit.set(2);
    // The ids exist before the save, so the checks below prove that the server kept them.
    const QString lineId = editor->bomRows.at(0)->id;
    const QString specId = editor->specEntries.at(1)->id;
    editor->onClickSaveProducts(std::nullopt);
    drain(store);
    ASSERT_TRUE(editor->isSaved()) << prompts.messages.join(QLatin1Char(';')).toStdString();
    const QString productId = editor->lastSavedSalesProduct->id;
    waitForPush();

    const auto products = records(QStringLiteral("product_info"));
    ASSERT_TRUE(products.contains(productId));
    EXPECT_EQ(products.value(productId).value(QStringLiteral("code")).toString(), QStringLiteral("S_001"));
    // The package size wasn't touched, so its default of 1 is uploaded.
    EXPECT_EQ(products.value(productId).value(QStringLiteral("pkg_multiplier")).toInt(), 1);
    const auto specs = records(QStringLiteral("product_specification_info"));
    ASSERT_EQ(specs.size(), 1);
    ASSERT_TRUE(specs.contains(specId));
    EXPECT_EQ(specs.value(specId).value(QStringLiteral("value")).toString(), QStringLiteral("XL"));
    const auto lines = records(QStringLiteral("product_schema_info"));
    ASSERT_TRUE(lines.contains(lineId));
    EXPECT_EQ(lines.value(lineId).value(QStringLiteral("purchase_product")).toString(), rid("steel"));
    EXPECT_EQ(lines.value(lineId).value(QStringLiteral("sale_product")).toString(), productId);
    EXPECT_FALSE(lines.value(lineId).value(QStringLiteral("isdeleted")).toBool());
    // Drops the first controller, so the edit below starts from the stored rows.
    rx::Registry::instance().reset();

    // The uploaded product is edited: its specification emptied, its line set to zero.
    auto edit = open(store, productId);
    ASSERT_EQ(edit->bomRows.size(), 1);
    // Both count as removals: an empty value deletes the specification and a quantity of 0 deletes
    // the line.
    edit->specEntries.at(1)->value.set(QString());
    edit->bomRows.at(0)->quantity.text.set(QStringLiteral("0"));
    edit->onClickSaveProducts(productId);
    drain(store);
    ASSERT_TRUE(edit->isSaved()) << prompts.messages.join(QLatin1Char(';')).toStdString();
    waitForPush();
    // The record stays on the server with its flag set. A missing id would give an empty object
    // and false, so this also proves that it is still there.
    EXPECT_TRUE(records(QStringLiteral("product_specification_info"))
                    .value(specId)
                    .value(QStringLiteral("isdeleted"))
                    .toBool());
    EXPECT_TRUE(
        records(QStringLiteral("product_schema_info")).value(lineId).value(QStringLiteral("isdeleted")).toBool());
}

} // namespace
