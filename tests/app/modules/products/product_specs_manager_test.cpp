/*
 * Checks the manager behind the two lists of default specification names, one for sales and one
 * for purchase products, each kept as a JSON array in a preference. Names enter through the text
 * field and onSubmit and leave through removeName; the tests then compare the manager's lists, the
 * stored text and the prompts shown. The store is drained after a submit because its write is
 * still pending at that point. The last test follows the names into the product editor, which
 * starts a new product with them.
 */
#include "app/modules/settings/controllers/product_specs_manager.h"
#include "app/modules/settings/controllers/settings_access.h"
#include "fixtures/signed_in_user.h"
#include "products_fixture.h"

#include <gtest/gtest.h>

using namespace ProductsFixture;

namespace {

class ProductSpecsManagerTest : public ::testing::Test {
protected:
    // Returns a new manager that has finished starting, so whatever it should find at the outset
    // has to be in the store before this call.
    std::shared_ptr<ProductSpecsManager> start()
    {
        auto manager = std::make_shared<ProductSpecsManager>();
        await(manager->start());
        return manager;
    }
    // Reads the preference from the store itself, so a test can tell a saved list from one that
    // only the manager shows.
    std::optional<QString> stored(Preferences key) { return await(PreferenceDB::instance().getString(key)); }

    NoServer noServer;
    EncryptedStore store;
    RecordingPrompts prompts;
    SignedInUser user = SignedInUser::owner();
};

TEST_F(ProductSpecsManagerTest, ReadsAnyJsonArrayAndNothingElse)
{
    // A number inside the array is turned into text, 12 into "12". An object or a bare word is not
    // an array and gives an empty list instead of an error.
    EXPECT_EQ(ProductSpecsManager::parseNames(QStringLiteral(R"(["Colour",12,"Size"])")),
              (QStringList{QStringLiteral("Colour"), QStringLiteral("12"), QStringLiteral("Size")}));
    EXPECT_TRUE(ProductSpecsManager::parseNames(QStringLiteral("{\"a\":1}")).isEmpty());
    EXPECT_TRUE(ProductSpecsManager::parseNames(QStringLiteral("Colour")).isEmpty());
    EXPECT_EQ(ProductSpecsManager::encodeNames({QStringLiteral("Colour"), QStringLiteral("Size")}),
              QStringLiteral(R"(["Colour","Size"])"));
}

TEST_F(ProductSpecsManagerTest, ANameAlreadyInTheListIsRefusedExactly)
{
    await(PreferenceDB::instance().putString(Preferences::saleDefualtProudctSpecs, QStringLiteral(R"(["Colour"])")));
    auto manager = start();
    // Surrounding spaces are trimmed before the comparison, so both spellings count as the
    // existing name. The field is emptied even though the name is refused.
    for (const QString& typed : {QStringLiteral("Colour"), QStringLiteral("  Colour ")}) {
        manager->newName.text.set(typed);
        EXPECT_FALSE(manager->onSubmit());
        EXPECT_TRUE(manager->newName.text().isEmpty());
    }
    EXPECT_EQ(prompts.messages, QStringList(2, QStringLiteral("Specification already exists")));
    manager->newName.text.set(QStringLiteral("   "));
    EXPECT_FALSE(manager->onSubmit());
    EXPECT_EQ(prompts.messages.last(), QStringLiteral("Specification cannot be empty"));
    // The comparison is case-sensitive: "colour" is a new name beside "Colour" and is appended at
    // the end.
    manager->newName.text.set(QStringLiteral("colour"));
    EXPECT_TRUE(manager->onSubmit());
    drain(store);
    EXPECT_EQ(stored(Preferences::saleDefualtProudctSpecs), QStringLiteral(R"(["Colour","colour"])"));
}

TEST_F(ProductSpecsManagerTest, EachListKeepsItsOwnNamesAndSyncSign)
{
    auto manager = start();
    // The sign goes from 0 to 1 when a name is added here and back to 0 once the server's copy is
    // stored, while the sales list stays at 0 throughout.
    EXPECT_EQ(manager->salesSyncState(), 0);
    EXPECT_EQ(manager->purchaseSyncState(), 0);
    manager->shownType.set(ProductType::purchase);
    manager->newName.text.set(QStringLiteral("Size"));
    ASSERT_TRUE(manager->onSubmit());
    drain(store);
    EXPECT_EQ(manager->purchaseNames(), QStringList{QStringLiteral("Size")});
    EXPECT_EQ(manager->purchaseSyncState(), 1);
    EXPECT_TRUE(manager->salesNames().isEmpty());
    EXPECT_EQ(manager->salesSyncState(), 0);
    // The push is accepted and the server's copy comes back: the sign turns green.
    await(PreferenceDB::instance().setPreferenceSynced(QStringLiteral("purchaseDefualtProductSpecs"),
                                                       QStringLiteral(R"(["Size"])"), QStringLiteral("srv")));
    await(PreferenceDB::instance().upsertPreference(preference_info{
        QStringLiteral("purchaseDefualtProductSpecs"), QStringLiteral(R"(["Size"])"), QStringLiteral("srv"), 0}));
    drain(store);
    EXPECT_EQ(manager->purchaseSyncState(), 0);
}

TEST_F(ProductSpecsManagerTest, DeletingTheLastNameStoresAnEmptyArray)
{
    await(PreferenceDB::instance().putString(Preferences::saleDefualtProudctSpecs,
                                             QStringLiteral(R"(["Colour","Size","Colour"])")));
    auto manager = start();
    // One call removes one occurrence, the first: Colour, Size, Colour becomes Size, Colour. The
    // second Colour needs a call of its own.
    await(manager->removeName(QStringLiteral("Colour")));
    EXPECT_EQ(stored(Preferences::saleDefualtProudctSpecs), QStringLiteral(R"(["Size","Colour"])"));
    await(manager->removeName(QStringLiteral("Size")));
    await(manager->removeName(QStringLiteral("Colour")));
    // The preference stays as an empty array instead of being deleted, and its state of 1 shows
    // that the emptied list still has to be uploaded.
    EXPECT_EQ(stored(Preferences::saleDefualtProudctSpecs), QStringLiteral("[]"));
    EXPECT_EQ(manager->salesSyncState(), 1);
}

// The lists are the company's settings: without the settings right nothing is added or removed.
TEST_F(ProductSpecsManagerTest, WithoutTheSettingsRightTheListsStayAsTheyAre)
{
    await(PreferenceDB::instance().putString(Preferences::saleDefualtProudctSpecs, QStringLiteral(R"(["Colour"])")));
    // The first clerk has every product bit (15 is 1 + 2 + 4 + 8) but no settings entry; the
    // second has the settings bits 1, 2 and 8 and lacks just 4. Neither may write, so product
    // rights do not stand in for settings rights, and the other settings bits do not make up for
    // the 4.
    for (const QJsonObject& access : {QJsonObject{{QStringLiteral("product"), 15}},
                                      QJsonObject{{QStringLiteral("settings"), 1 | 2 | 8}}}) {
        // Signed in before the manager is made, so that canWrite reflects the clerk and not the
        // fixture's owner.
        SignedInUser clerk(4, access);
        auto manager = start();
        EXPECT_FALSE(manager->canWrite);
        manager->newName.text.set(QStringLiteral("Size"));
        EXPECT_FALSE(manager->onSubmit());
        await(manager->removeName(QStringLiteral("Colour")));
        drain(store);
        EXPECT_EQ(manager->salesNames(), QStringList{QStringLiteral("Colour")});
        EXPECT_EQ(stored(Preferences::saleDefualtProudctSpecs), QStringLiteral(R"(["Colour"])"));
        // Messages pile up over both passes of the loop, so only the last two are compared: one
        // from the refused addition and one from the refused removal.
        EXPECT_EQ(prompts.messages.mid(prompts.messages.size() - 2), QStringList(2, SettingsAccess::refusal));
    }
}

// A removal the store refuses (a full disk) is told, and the name stays listed as it stays stored.
TEST_F(ProductSpecsManagerTest, ARemovalThatCannotBeStoredIsToldAndTheNameStays)
{
    await(PreferenceDB::instance().putString(Preferences::saleDefualtProudctSpecs,
                                             QStringLiteral(R"(["Colour","Size"])")));
    auto manager = start();
    // Insert and update are both blocked, so the write fails whichever way the preference is
    // saved. The triggers come after the initial value is stored, which they would otherwise
    // refuse too.
    store.run([](sql::Connection& c) {
        c.executeScript("CREATE TRIGGER refuse_insert BEFORE INSERT ON preference_info BEGIN SELECT RAISE(ABORT, "
                        "'refused'); END; CREATE TRIGGER refuse_update BEFORE UPDATE ON preference_info BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END;");
    });
    await(manager->removeName(QStringLiteral("Colour")));
    EXPECT_EQ(manager->salesNames(), (QStringList{QStringLiteral("Colour"), QStringLiteral("Size")}));
    EXPECT_EQ(stored(Preferences::saleDefualtProudctSpecs), QStringLiteral(R"(["Colour","Size"])"));
    EXPECT_EQ(prompts.messages, QStringList{ProductSpecsManager::removalFailed});
}

TEST_F(ProductSpecsManagerTest, ANameAddedHereIsOfferedToTheNextEditorOfThatType)
{
    auto manager = start();
    for (const QString& name : {QStringLiteral("Colour"), QStringLiteral("Size")}) {
        manager->newName.text.set(name);
        ASSERT_TRUE(manager->onSubmit());
    }
    drain(store);
    auto editor = open(store, std::nullopt, ProductType::sales);
    ASSERT_EQ(editor->specEntries.size(), 2);
    EXPECT_EQ(editor->specEntries.at(0)->name, QStringLiteral("Colour"));
    EXPECT_EQ(editor->specEntries.at(1)->name, QStringLiteral("Size"));
    // Drops the state the first editor left behind, so the purchase editor is built afresh and its
    // empty list shows that sales names are not offered to the other type.
    rx::Registry::instance().reset();
    auto purchase = open(store, std::nullopt, ProductType::purchase);
    EXPECT_TRUE(purchase->specEntries.isEmpty());
    rx::Registry::instance().reset();
}

} // namespace
