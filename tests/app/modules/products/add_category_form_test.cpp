/*
 * Tests the form that creates a product category: which names it refuses, what it writes and whose
 * rights it needs. Two seeded sale categories, one live and one marked deleted, are what new names
 * are compared with. A test sends a name through a fresh form, waits for the save, then compares
 * the returned category, the stored rows and the recorded messages.
 */
#include "app/database/models/category_db.h"
#include "app/modules/products/controllers/add_category_form.h"
#include "fixtures/signed_in_user.h"
#include "products_fixture.h"

#include <gtest/gtest.h>

using namespace ProductsFixture;

namespace {

class AddCategoryFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store.run([](sql::Connection& c) {
            c.insert(category_info{rid("steel"), QStringLiteral("Steel"), enumIndex(ProductType::sales), 0});
            // The last field is the row's action: 3 marks a deletion still waiting for upload, 0 a
            // row with nothing to send.
            c.insert(category_info{rid("gone"), QStringLiteral("Brass"), enumIndex(ProductType::sales), 3});
        });
    }

    std::optional<category_info> add(const QString& name, ProductType type)
    {
        AddCategoryForm form(type);
        form.name.text.set(name);
        return await(form.save());
    }

    NoServer noServer;
    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    RecordingPrompts prompts;
};

TEST_F(AddCategoryFormTest, ANameIsTakenOnlyByTheSameNameOfTheSameType)
{
    // Created categories stay in the store for later cases, so a name created twice with one type
    // would be refused the second time.
    const struct {
        QString name;
        ProductType type;
        bool created;
    } cases[] = {
        {QStringLiteral("Steel"), ProductType::sales, false},
        {QStringLiteral("steel"), ProductType::sales, false},
        {QStringLiteral("  Steel "), ProductType::sales, false},
        {QStringLiteral("Stainless Steel"), ProductType::sales, true},
        {QStringLiteral("Stee"), ProductType::sales, true},
        {QStringLiteral("Steel"), ProductType::purchase, true},
        // Deleted in the settings and not yet pushed: the name is free.
        {QStringLiteral("Brass"), ProductType::sales, true},
    };
    for (const auto& test : cases) {
        // The recorder lives through all the cases; an earlier refusal would otherwise count
        // against this one.
        prompts.messages.clear();
        const std::optional<category_info> made = add(test.name, test.type);
        EXPECT_EQ(made.has_value(), test.created) << test.name.toStdString();
        EXPECT_EQ(prompts.messages,
                  test.created ? QStringList() : QStringList{QStringLiteral("Category name already exists")})
            << test.name.toStdString();
    }
}

TEST_F(AddCategoryFormTest, TheNewCategoryIsStoredTrimmedBeforeItIsOffered)
{
    const std::optional<category_info> made = add(QStringLiteral("  Copper  "), ProductType::purchase);
    ASSERT_TRUE(made);
    const auto stored = rows<category_info>(store, QStringLiteral("\"id\" = '%1'").arg(made->id));
    ASSERT_EQ(stored.size(), 1) << "offered only once written";
    EXPECT_EQ(stored.at(0), (category_info{made->id, QStringLiteral("Copper"), 0, 1}));
    EXPECT_EQ(made->id.size(), 15);
}

TEST_F(AddCategoryFormTest, ANameThatCannotBeStoredIsRefusedAtTheField)
{
    for (const QString& name : {QString(), QStringLiteral("   "), QString(51, QLatin1Char('x'))}) {
        AddCategoryForm form;
        form.name.text.set(name);
        EXPECT_FALSE(await(form.save()));
        EXPECT_TRUE(form.name.error().has_value()) << name.toStdString();
    }
    EXPECT_EQ(AddCategoryForm::categoryNameValidation(QString()), QStringLiteral("Please enter a category name"));
    // Both seeds are counted, the deleted one too, so 2 means no refused name was written.
    EXPECT_EQ(rows<category_info>(store).size(), 2);
}

TEST_F(AddCategoryFormTest, AUserWithoutTheCreateRightMakesNoCategory)
{
    // Signed in after the owner and holding only the read bit of "product", which governs
    // categories as well.
    SignedInUser clerk(4, QJsonObject{{QStringLiteral("product"), PermissionsManager::bitOf(AccessLevel::read)}});
    EXPECT_FALSE(add(QStringLiteral("Copper"), ProductType::sales));
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("You don't have permission to add a category")});
}

} // namespace
