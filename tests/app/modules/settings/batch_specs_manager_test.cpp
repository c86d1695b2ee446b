/*
 * Checks how batch specification schemas and product categories are added, edited and deleted in
 * the settings. Each manager keeps a list in memory while the store holds the rows and sends
 * change notifications, so the tests compare both sides. Because notifications arrive later than
 * the write, the tests settle the store or poll before they rely on them. The action stored with a
 * row shows whether it still waits for upload, and that decides between create and update on an
 * edit and whether a delete removes the row at once.
 */
#include "app/database/models/batch_specificationschema_db.h"
#include "app/database/models/category_db.h"
#include "app/database/schema/tables.h"
#include "app/modules/settings/controllers/batch_specs_manager_controller.h"
#include "app/modules/settings/controllers/category_manager_controller.h"
#include "app/modules/settings/controllers/settings_access.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/signed_in_user.h"

#include <gtest/gtest.h>

namespace {

// Reads the row from the store, not from the manager's list, so a check shows what was really
// saved. The result is empty when there is no such row.
std::optional<batch_specification_schema_info> storedSchema(const QString& id)
{
    return await(BatchSpecificationschemaDB::instance().getBatchSpecificationSchema(id));
}

TEST(BatchSpecsFormTest, OptionsAreTrimmedAndEmptyOnesDropped)
{
    // collect gives either a finished schema or the text of an error, so the test first asks which
    // one it holds. Here the second argument is 2, which keeps the options: " red " is trimmed,
    // the blank one is dropped, and the order stays.
    const auto options = BatchSpecsForm::collect(
        QStringLiteral("  Colour "), 2, {QStringLiteral(" red "), QStringLiteral("  "), QStringLiteral("blue")},
        QStringLiteral("schema000000001"));
    ASSERT_TRUE(std::holds_alternative<BatchSpecsPref>(options));
    const BatchSpecsPref schema = std::get<BatchSpecsPref>(options);
    EXPECT_EQ(schema.name, QStringLiteral("Colour"));
    EXPECT_EQ(BatchSpecsForm::optionsToJson(schema.options), QStringLiteral(R"(["red","blue"])"));
    EXPECT_EQ(schema.id, QStringLiteral("schema000000001"));

    // With 1 as the second argument, options left over in the form are discarded. The empty id
    // asks for a new one, which gets 15 characters like the ids of other rows.
    const auto text = BatchSpecsForm::collect(QStringLiteral("Note"), 1, {QStringLiteral("left over")}, {});
    ASSERT_TRUE(std::holds_alternative<BatchSpecsPref>(text));
    EXPECT_EQ(BatchSpecsForm::optionsToJson(std::get<BatchSpecsPref>(text).options), QStringLiteral("[]"));
    EXPECT_EQ(std::get<BatchSpecsPref>(text).id.size(), 15);

    // A name of blanks is empty once trimmed. std::get throws if collect returned a schema
    // instead, so a missing error fails the test as well.
    EXPECT_EQ(std::get<QString>(BatchSpecsForm::collect(QStringLiteral("   "), 1, {}, {})),
              BatchSpecsForm::nameRequired);
    // The only option is blank and is dropped, which leaves none, and with 2 at least one is
    // required.
    EXPECT_EQ(std::get<QString>(BatchSpecsForm::collect(QStringLiteral("Size"), 2, {QStringLiteral(" ")}, {})),
              BatchSpecsForm::optionRequired);
    // Stored options must be a JSON array of strings: a number inside the array and an object in
    // its place are both refused.
    EXPECT_THROW(BatchSpecsForm::optionsFromJson(QStringLiteral("[1]")), std::invalid_argument);
    EXPECT_THROW(BatchSpecsForm::optionsFromJson(QStringLiteral("{}")), std::invalid_argument);
}

TEST(BatchSpecsManagerTest, AddEditAndDeleteFollowTheRowsState)
{
    EncryptedStore store;
    // The owner may change settings; without a user who has that right the manager refuses the
    // steps below.
    SignedInUser owner = SignedInUser::owner();
    BatchSpecsManagerController manager;
    await(manager.load());
    const BatchSpecsPrefWithProductType colour{
        {QStringLiteral("Colour"), 2, {QStringLiteral("red")}, QStringLiteral("colour000000001")},
        ProductType::purchase};
    await(manager.addSchema(colour));
    // Lets the notification of the write arrive, since the count below is meant to show that it
    // does not add a second entry.
    store.settle();
    ASSERT_EQ(manager.schemas.size(), 1) << "the write's own notification replaces the appended entry";
    EXPECT_TRUE(manager.shownSchemas().isEmpty()) << "a purchase schema stays hidden under Sales";
    EXPECT_EQ(storedSchema(colour.schema.id)->action, enumIndex(ActionTypes::create));
    EXPECT_TRUE(storedSchema(colour.schema.id)->isdefualt);

    // Edited before its upload: still create. After its upload: update.
    await(manager.editSchema(colour));
    EXPECT_EQ(storedSchema(colour.schema.id)->action, enumIndex(ActionTypes::create));
    // Stands for a finished upload, after which the next edit has to be marked as an update.
    await(
        BatchSpecificationschemaDB::instance().setBatchSpecificationSchemaAction(colour.schema.id, ActionTypes::none));
    await(manager.editSchema(colour));
    EXPECT_EQ(storedSchema(colour.schema.id)->action, enumIndex(ActionTypes::update));

    // A schema named by a batch specification stays.
    store.run([&](sql::Connection& c) {
        // Only the schema id in the last field matters here; the batch it names is not added in
        // this test.
        c.insert(batch_specification_info{QStringLiteral("value0000000001"), QStringLiteral("red"), 1, false,
                                          std::nullopt, QStringLiteral("batch0000000001"), colour.schema.id});
    });
    // deleteSchema returns the reason for a refusal and nothing on success. After a refusal both
    // the row and the list entry have to be there still.
    EXPECT_EQ(await(manager.deleteSchema(colour.schema.id)), BatchSpecsManagerController::schemaInUse);
    EXPECT_TRUE(storedSchema(colour.schema.id).has_value());
    EXPECT_EQ(manager.schemas.size(), 1);

    // This schema keeps its create action and is used by no batch, so deleting it takes the row
    // out instead of marking it for a later upload.
    const BatchSpecsPrefWithProductType size{{QStringLiteral("Size"), 1, {}, QStringLiteral("size00000000001")},
                                             ProductType::sales};
    await(manager.addSchema(size));
    EXPECT_EQ(await(manager.deleteSchema(size.schema.id)), std::nullopt);
    store.settle();
    EXPECT_FALSE(storedSchema(size.schema.id).has_value()) << "never uploaded: removed at once";
    // The one left is Colour, which could not be deleted.
    EXPECT_EQ(manager.schemas.size(), 1);
}

TEST(BatchSpecsManagerTest, WithoutTheSettingsRightSwitchesAndSchemasStayAsTheyAre)
{
    EncryptedStore store;
    // This user has an entry for settings, but not one that allows changes there.
    SignedInUser clerk(4, {{QStringLiteral("settings"), 2}});
    BatchSpecsManagerController manager;
    await(manager.load());
    // The switch is passed as a pointer to the member, so one method serves all switches. The
    // refused change must not show in the manager's own copy either.
    manager.setSwitch(&AutoBatchSpecs::inwardProductCode, true);
    EXPECT_FALSE(manager.autoSpecs().inwardProductCode);
    await(
        manager.addSchema({{QStringLiteral("Colour"), 1, {}, QStringLiteral("colour000000001")}, ProductType::sales}));
    EXPECT_FALSE(storedSchema(QStringLiteral("colour000000001")).has_value());
    // The refusal comes although no such schema is stored, so the answer depends on the right and
    // not on the row.
    EXPECT_EQ(await(manager.deleteSchema(QStringLiteral("colour000000001"))), SettingsAccess::refusal);
}

TEST(CategoryManagerTest, OnlyUnusedCategoriesAreDeletedAndNotificationsKeepTheList)
{
    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    store.run([](sql::Connection& c) {
        // The third value is the type and the last the action: Frames is a sales category that is
        // already uploaded, Steel a purchase category still waiting for its upload.
        c.insert(category_info{QStringLiteral("frames000000001"), QStringLiteral("Frames"), 1, 0});
        c.insert(category_info{QStringLiteral("steel0000000001"), QStringLiteral("Steel"), 0, 1});
        // The last field puts this product into Frames, which is what makes that category
        // undeletable.
        c.insert(product_info{QStringLiteral("frame0000000001"), QStringLiteral("Frame"), QStringLiteral("S_001"),
                              std::nullopt, true, 1, 1, 1, 1, QDateTime(QDate(2024, 5, 1), QTime(9, 0)), std::nullopt,
                              QStringLiteral("frames000000001")});
    });
    CategoryManagerController manager;
    await(manager.load());
    // The list shows one type at a time and starts with sales, so only Frames is counted here and
    // only Steel after the switch.
    ASSERT_EQ(manager.shownCategories().size(), 1);
    manager.shownType.set(ProductType::purchase);
    ASSERT_EQ(manager.shownCategories().size(), 1);
    EXPECT_EQ(await(manager.checkDeletable(QStringLiteral("frames000000001"))), CategoryManagerController::inUse);
    EXPECT_EQ(await(manager.checkDeletable(QStringLiteral("steel0000000001"))), std::nullopt);
    // Nothing is awaited: the entry has to leave the list at once, while the row is checked only
    // after the store has settled.
    manager.deleteCategory(QStringLiteral("steel0000000001"));
    EXPECT_TRUE(manager.shownCategories().isEmpty());
    store.settle();
    EXPECT_FALSE(await(CategoryDB::instance().getCategoriesById(QStringLiteral("steel0000000001"))).has_value())
        << "never uploaded: removed outright";

    // The push's state change turns the sign green.
    await(CategoryDB::instance().upsertCategory(
        category_info{QStringLiteral("bolts0000000001"), QStringLiteral("Bolts"), 0, 1}));
    await(CategoryDB::instance().setCategoryAction(QStringLiteral("bolts0000000001"), ActionTypes::none));
    // The notification comes some time after the write, hence the polling. The test for an empty
    // list comes first because first() needs an element.
    ASSERT_TRUE(eventually(
        [&] { return !manager.shownCategories().isEmpty() && manager.shownCategories().first().action == 0; }));
    // Still one entry, so the notification replaced the listed row instead of adding another.
    EXPECT_EQ(manager.shownCategories().size(), 1);
}

TEST(CategoryManagerTest, AnAddedCategoryIsListedOnceWhicheverComesFirstItsNotificationOrTheDialogsAnswer)
{
    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    CategoryManagerController manager;
    await(manager.load());
    // Takes the names afresh on each call, so it can be polled while notifications change the
    // list.
    const auto names = [&] {
        QStringList out;
        for (const category_info& c : manager.shownCategories())
            out << c.name;
        return out;
    };

    // The dialog stores the row, its notification arrives, then the dialog answers.
    const category_info gears{QStringLiteral("gears0000000001"), QStringLiteral("Gears"), 1, 1};
    await(CategoryDB::instance().upsertCategory(gears));
    // Waiting here fixes the order under test: the notification must have listed the row before
    // the dialog's answer is handed over.
    ASSERT_TRUE(eventually([&] { return names() == QStringList{QStringLiteral("Gears")}; }));
    manager.appendAdded(gears);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Gears")});

    // The answer first, the notification after: it replaces the appended entry.
    const category_info axles{QStringLiteral("axles0000000001"), QStringLiteral("Axles"), 1, 1};
    // The entry is listed before any row exists in the store, as when the answer overtakes the
    // notification.
    manager.appendAdded(axles);
    await(CategoryDB::instance().upsertCategory(axles));
    // Polling for the names would not do here, because they are right even before the notification
    // arrives. Settling makes sure it has been handled, so a duplicate would show.
    store.settle();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Gears"), QStringLiteral("Axles")})) << "kept at the end";
}

} // namespace
