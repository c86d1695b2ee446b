/*
 * Tests the product editor's controller against an encrypted store: code proposals, specification
 * rows, component lines, images and the checks that stop a save. A test seeds rows, opens a
 * controller on a new, existing or copied product, changes its fields and saves, then reads the
 * tables back. The action field of a row carries much of the proof: 0 has nothing to send, 1 is
 * new, 2 updated and 3 deleted but still to be sent. Seeds and default lists go in before the
 * controller is opened, because it builds its rows from them.
 */
#include "app/database/models/image_db.h"
#include "products_fixture.h"
#include "fixtures/signed_in_user.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace ProductsFixture;

namespace {

class AddProductControllerTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so work still pending after the reset can
    // finish while the store exists.
    void TearDown() override
    {
        rx::Registry::instance().reset();
        drain(store);
    }

    // Each list is JSON text. Tests call this before open, so that the names are there when the
    // specification rows are built; "[]" leaves purchase products without default rows.
    void setDefaults(const QString& sales, const QString& purchase = QStringLiteral("[]"))
    {
        await(PreferenceDB::instance().putString(Preferences::saleDefualtProudctSpecs, sales));
        await(PreferenceDB::instance().putString(Preferences::purchaseDefualtProductSpecs, purchase));
    }

    // Fills the main form of a new product as the user would.
    static void fill(AddProductController& c, const QString& name)
    {
        // Only the name and base unit are set: the code stays as proposed, and a sale product
        // still needs a package quantity from the test.
        c.name.text.set(name);
        c.selectedBaseUnit.set(1);
    }

    // Matches the name exactly, case included, and returns the first hit. A missing name is
    // recorded as a failure and gives null, which callers dereference at once, so ask only for
    // rows that exist.
    std::shared_ptr<SpecsDispay> spec(AddProductController& c, const QString& name)
    {
        for (const auto& row : c.specEntries.values())
            if (row->name == name)
                return row;
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }

    // The result is read only after drain, once the work started by the click has run. False
    // covers a refused input, a missing right, the upload limit and a failed write alike; the
    // prompts and field errors tell them apart.
    bool save(AddProductController& c)
    {
        c.onClickSaveProducts(c.productId);
        drain(store);
        return c.isSaved();
    }

    NoServer noServer;
    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    RecordingPrompts prompts;
};

// One product table and the code it should lead to. An empty expected text means that nothing is
// proposed.
struct ProposalCase {
    const char* name;
    QList<product_info> stored;
    ProductType type;
    QString expected;
};

TEST_F(AddProductControllerTest, ProposesTheCodeAfterTheNewestProductOfTheType)
{
    // The last argument of product() orders the rows by date. S_009 on day 2 is newer than S_008
    // on day 1, so 9 goes up to 10 and is padded to S_010. In the last case STEEL is the newest
    // and has no number to raise; the older S_001 is not used instead.
    const QList<ProposalCase> cases{
        {"no sale product yet", {}, ProductType::sales, QStringLiteral("S_001")},
        {"no purchase material yet",
         {product("s9", "S_009", ProductType::sales)},
         ProductType::purchase,
         QStringLiteral("P_001")},
        {"after S_009",
         {product("s8", "S_008", ProductType::sales, 0, 1), product("s9", "S_009", ProductType::sales, 0, 2)},
         ProductType::sales,
         QStringLiteral("S_010")},
        {"newest code without digits",
         {product("s1", "S_001", ProductType::sales, 0, 1), product("x", "STEEL", ProductType::sales, 0, 3)},
         ProductType::sales,
         QString()},
    };
    for (const ProposalCase& test : cases) {
        store.run([&](sql::Connection& c) {
            // The condition holds for every row, so products of the previous case cannot count as
            // the newest here.
            c.remove<product_info>(QStringLiteral("1 = 1"), {});
            for (const product_info& p : test.stored)
                c.insert(p);
        });
        auto c = open(store, std::nullopt, test.type);
        EXPECT_EQ(c->code.text(), test.expected) << test.name;
        // Drops the state registered for this case, so that the next open starts from its own
        // stored products.
        rx::Registry::instance().reset();
    }
}

TEST_F(AddProductControllerTest, DefaultNamesComeFirstAndStoredSpecificationsMatchByExactName)
{
    // The number 12 is in the list on purpose: it becomes a row named "12" rather than being
    // skipped.
    setDefaults(QStringLiteral(R"(["Colour","Size",12])"));
    store.run([](sql::Connection& c) {
        c.insert(product("frame", "S_001", ProductType::sales));
        c.insert(specification_info{rid("spsize"), QStringLiteral("Size"), QStringLiteral("XL"), 0, rid("frame")});
        c.insert(specification_info{rid("splower"), QStringLiteral("size"), QStringLiteral("m"), 0, rid("frame")});
    });
    auto c = open(store, rid("frame"));
    // Three default names plus one stored leftover: "Size" fills the default row of that name,
    // while "size" matches none and follows the defaults as a row of its own.
    ASSERT_EQ(c->specEntries.size(), 4);
    EXPECT_EQ(c->specEntries.at(0)->name, QStringLiteral("Colour"));
    EXPECT_EQ(c->specEntries.at(0)->value(), QString());
    EXPECT_EQ(c->specEntries.at(1)->name, QStringLiteral("Size"));
    EXPECT_EQ(c->specEntries.at(1)->value(), QStringLiteral("XL"));
    // The default row takes over the stored id, which ties it to the existing specification.
    EXPECT_EQ(c->specEntries.at(1)->id, rid("spsize"));
    EXPECT_EQ(c->specEntries.at(2)->name, QStringLiteral("12"));
    EXPECT_EQ(c->specEntries.at(3)->name, QStringLiteral("size"));
    EXPECT_EQ(c->specEntries.at(3)->id, rid("splower"));
}

TEST_F(AddProductControllerTest, AnUnreadableDefaultListGivesNoRows)
{
    // Valid JSON, but an object where a list is expected; its key must not turn into a row.
    setDefaults(QStringLiteral("{\"Colour\":1}"));
    auto c = open(store, std::nullopt, ProductType::sales);
    EXPECT_TRUE(c->specEntries.isEmpty());
}

TEST_F(AddProductControllerTest, ANewSaleProductWritesTheProductItsFilledSpecificationAndItsBillOfMaterial)
{
    setDefaults(QStringLiteral(R"(["Colour","Size"])"));
    // A sale product is built from purchase products, so this one row is the only candidate.
    store.run([](sql::Connection& c) { c.insert(product("steel", "P_001", ProductType::purchase)); });
    auto c = open(store, std::nullopt, ProductType::sales);
    fill(*c, QStringLiteral("  Frame  "));
    c->pkgQty.text.set(QStringLiteral("10"));
    // "Colour" is left empty on purpose: a new product stores no row for an unfilled
    // specification, hence the single row expected below.
    spec(*c, QStringLiteral("Size"))->value.set(QStringLiteral("XL"));
    ASSERT_EQ(c->bomCandidates.size(), 1);
    c->onBomProductSelect(c->bomCandidates.at(0));
    c->bomRows.at(0)->quantity.text.set(QStringLiteral("2.5"));
    c->bomRows.at(0)->unit.set(2);
    // Read before the save, since a successful save resets the editor. The line must be stored
    // under this same id.
    const QString rowId = c->bomRows.at(0)->id;

    ASSERT_TRUE(save(*c)) << prompts.messages.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("Product|Do you want to save this Product?")});

    // Type 1 is a sale product; the condition leaves out the seeded steel.
    const QList<product_info> products = rows<product_info>(store, QStringLiteral("\"type\" = 1"));
    ASSERT_EQ(products.size(), 1);
    const product_info& saved = products.at(0);
    EXPECT_EQ(saved.id.size(), 15);
    EXPECT_EQ(saved.name, QStringLiteral("Frame"));
    EXPECT_EQ(saved.code, QStringLiteral("S_001"));
    EXPECT_EQ(saved.description, QString());
    EXPECT_TRUE(saved.enabled);
    EXPECT_EQ(saved.pkgMultiplier, 10);
    EXPECT_EQ(saved.baseUnit, 1);
    EXPECT_EQ(saved.action, 1);
    EXPECT_EQ(saved.categoryId, std::nullopt);

    const QList<specification_info> specs = rows<specification_info>(store);
    ASSERT_EQ(specs.size(), 1);
    EXPECT_EQ(specs.at(0).field, QStringLiteral("Size"));
    EXPECT_EQ(specs.at(0).value, QStringLiteral("XL"));
    EXPECT_EQ(specs.at(0).action, 1);
    EXPECT_EQ(specs.at(0).productId, saved.id);

    const QList<product_schema_info> lines = rows<product_schema_info>(store);
    ASSERT_EQ(lines.size(), 1);
    // In order: line id, quantity, unit, action, the product made and the component used.
    EXPECT_EQ(lines.at(0), (product_schema_info{rowId, 2.5, 2, 1, saved.id, rid("steel")}));
    // Only the slot for the saved product's type is filled; the purchase one stays empty.
    EXPECT_EQ(c->lastSavedSalesProduct->id, saved.id);
    EXPECT_FALSE(c->lastSavedPurchaseProduct);
    // The editor was reset for its close.
    EXPECT_TRUE(c->name.text().isEmpty());
    EXPECT_TRUE(c->specEntries.isEmpty());
}

TEST_F(AddProductControllerTest, EditingTurnsAnEmptiedSpecificationAndAZeroQuantityIntoDeletions)
{
    store.run([](sql::Connection& c) {
        c.insert(product("steel", "P_001", ProductType::purchase));
        c.insert(product("bolt", "P_002", ProductType::purchase));
        c.insert(product("frame", "S_001", ProductType::sales));
        c.insert(specification_info{rid("spcolour"), QStringLiteral("Colour"), QStringLiteral("Red"), 0, rid("frame")});
        c.insert(specification_info{rid("spsize"), QStringLiteral("Size"), QStringLiteral("XL"), 0, rid("frame")});
        // Action 1 means that the server has not received this row yet, unlike the two before it.
        // That difference decides how its removal is stored.
        c.insert(specification_info{rid("spnew"), QStringLiteral("Grade"), QStringLiteral("A"), 1, rid("frame")});
        c.insert(product_schema_info{rid("lnsteel"), 2.0, 2, 0, rid("frame"), rid("steel")});
        c.insert(product_schema_info{rid("lnbolt"), 4.0, 0, 0, rid("frame"), rid("bolt")});
    });
    auto c = open(store, rid("frame"));
    ASSERT_EQ(c->bomRows.size(), 2);
    EXPECT_EQ(c->code.text(), QStringLiteral("S_001"));
    // Emptying the value of an uploaded specification is a deletion: the row stays with action 3
    // so that the server can be told.
    spec(*c, QStringLiteral("Colour"))->value.set(QString());
    c->hideSpec(spec(*c, QStringLiteral("Grade"))->id);
    spec(*c, QStringLiteral("Size"))->value.set(QStringLiteral("L"));
    for (const auto& row : c->bomRows.values())
        if (row->productId == rid("steel"))
            row->quantity.text.set(QStringLiteral("0"));

    ASSERT_TRUE(save(*c)) << prompts.messages.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("Product|Do you want to update this Product?")});
    const auto stored = [&](const QString& id) {
        return rows<specification_info>(store, QStringLiteral("\"id\" = '%1'").arg(id));
    };
    ASSERT_EQ(stored(rid("spcolour")).size(), 1);
    EXPECT_EQ(stored(rid("spcolour")).at(0).action, 3);
    EXPECT_EQ(stored(rid("spsize")).at(0).action, 2);
    EXPECT_EQ(stored(rid("spsize")).at(0).value, QStringLiteral("L"));
    EXPECT_TRUE(stored(rid("spnew")).isEmpty()) << "a line never uploaded goes outright";
    // The text is used as a condition, so an always true one carries the ORDER BY. Sorting by id
    // puts lnbolt before lnsteel and makes the positions below certain.
    const QList<product_schema_info> lines = rows<product_schema_info>(store, QStringLiteral("1 = 1 ORDER BY \"id\""));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).id, rid("lnbolt"));
    // The bolt line was not touched, yet the save marks it as updated along with the product.
    EXPECT_EQ(lines.at(0).action, 2);
    EXPECT_EQ(lines.at(1).id, rid("lnsteel"));
    // A quantity of 0 deletes the line, and as it was uploaded before, it stays with action 3.
    EXPECT_EQ(lines.at(1).action, 3);
    const product_info saved = rows<product_info>(store, QStringLiteral("\"id\" = '%1'").arg(rid("frame"))).at(0);
    EXPECT_EQ(saved.action, 2);
    EXPECT_EQ(saved.productDate, day(1)) << "an edit keeps the date the code proposal follows";
}

TEST_F(AddProductControllerTest, AProductInUseKeepsItsBillOfMaterial)
{
    store.run([](sql::Connection& c) {
        c.insert(product("steel", "P_001", ProductType::purchase));
        c.insert(product("frame", "S_001", ProductType::sales));
        c.insert(product_schema_info{rid("lnsteel"), 2.0, 2, 0, rid("frame"), rid("steel")});
        c.insert(inventory_doc_info{rid("doc"), day(2), 2, QStringLiteral("D1"), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, 0, std::nullopt});
        // This batch of the frame is what puts the product in use and locks its components.
        c.insert(inventory_info{rid("batch"), QStringLiteral("B1"), 0, rid("frame"), rid("doc")});
    });
    auto c = open(store, rid("frame"));
    EXPECT_FALSE(c->canEditBom());
    ASSERT_EQ(c->bomRows.size(), 1);
    c->removeBomRow(c->bomRows.at(0)->id);
    c->onBomProductSelect(c->bomCandidates.at(0));
    EXPECT_EQ(c->bomRows.size(), 1);
    // One message for the refused removal and one for the refused pick.
    EXPECT_EQ(prompts.messages, QStringList(2, AddProductController::bomLockedMessage));
    // Set on the row directly, past the lock. On an unlocked product 0 would delete the line; here
    // the save succeeds and must leave the stored line at 2.0 with action 0.
    c->bomRows.at(0)->quantity.text.set(QStringLiteral("0"));
    ASSERT_TRUE(save(*c));
    const QList<product_schema_info> lines = rows<product_schema_info>(store);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.at(0).action, 0);
    EXPECT_EQ(lines.at(0).quantity, 2.0);
}

TEST_F(AddProductControllerTest, AComponentRemovedInThisOpeningStaysRemovedWhenTheLinesAreReadAgain)
{
    store.run([](sql::Connection& c) {
        c.insert(product("steel", "P_001", ProductType::purchase));
        c.insert(product("frame", "S_001", ProductType::sales));
        c.insert(product_schema_info{rid("lnsteel"), 2.0, 2, 0, rid("frame"), rid("steel")});
    });
    auto c = open(store, rid("frame"));
    ASSERT_EQ(c->bomRows.size(), 1);
    EXPECT_EQ(c->bomRows.at(0)->quantity.text(), QStringLiteral("2.0"));
    EXPECT_EQ(c->bomRows.at(0)->unitName, QStringLiteral("Kilogram"));
    // The stored line is still there, as nothing has been saved. The controller has to remember
    // the removal, or the next read would bring the component back.
    c->removeBomRow(c->bomRows.at(0)->id);
    // As after a nested "Add New Product".
    await(c->populateBillOfmaterial());
    drain(store);
    EXPECT_TRUE(c->bomRows.isEmpty());
    // Read twice without a removal, a stored line still appears once.
    c->onBomProductSelect(c->bomCandidates.at(0));
    // The pick put steel back into the list. Each read must recognise the component already shown
    // instead of adding the stored line beside it.
    await(c->populateBillOfmaterial());
    await(c->populateBillOfmaterial());
    drain(store);
    EXPECT_EQ(c->bomRows.size(), 1);
}

TEST_F(AddProductControllerTest, TheSaveWaitsWhileTwentySixProductRowsWaitForUpload)
{
    // The limit counts rows already waiting, without the one being saved: 25 still lets a save
    // through, 26 does not.
    for (const auto& [waiting, saves] : {std::pair{25, true}, std::pair{26, false}}) {
        store.run([waiting](sql::Connection& c) {
            c.remove<product_info>(QStringLiteral("1 = 1"), {});
            for (int i = 0; i < waiting; ++i)
                c.insert(
                    product(QStringLiteral("w%1x").arg(i), QStringLiteral("W_%1").arg(i), ProductType::purchase, 1));
        });
        auto c = open(store, std::nullopt, ProductType::purchase);
        int limitShown = 0;
        // Replaces the notice with a counter that ends at once, so the save does not wait for
        // anybody to close it.
        c->showUnsyncedLimit = [&limitShown]() -> QCoro::Task<void> {
            ++limitShown;
            co_return;
        };
        fill(*c, QStringLiteral("Gate"));
        EXPECT_EQ(save(*c), saves) << waiting;
        EXPECT_EQ(limitShown, saves ? 0 : 1);
        EXPECT_EQ(rows<product_info>(store, QStringLiteral("\"name\" = 'Gate'")).size(), saves ? 1 : 0);
        if (!saves) {
            EXPECT_EQ(c->name.text(), QStringLiteral("Gate")) << "the input stays for a save after a sync";
        }
        rx::Registry::instance().reset();
    }
}

TEST_F(AddProductControllerTest, AFailedWriteShowsWhyAndKeepsTheInput)
{
    store.run([](sql::Connection& c) { c.insert(product("steel", "P_001", ProductType::purchase)); });
    auto c = open(store, std::nullopt, ProductType::purchase);
    fill(*c, QStringLiteral("Copper"));
    // Replaces the proposed code with the one steel already has. The field checks accept it, so
    // the clash appears only in the write.
    c->code.text.set(QStringLiteral("P_001"));
    auto picked = std::make_shared<SelectedImageItem>();
    // These bytes are no real picture. The item is added to the list directly, so no decoding
    // takes place.
    picked->image = QByteArray("jpeg");
    picked->isNew = true;
    c->selectedImages.append(picked);
    EXPECT_FALSE(save(*c));
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Product could not be saved\nProduct code already exists")});
    EXPECT_EQ(rows<product_info>(store).size(), 1);
    EXPECT_TRUE(rows<image_info>(store).isEmpty()) << "the images go in the same transaction";
    EXPECT_EQ(c->name.text(), QStringLiteral("Copper"));
    EXPECT_EQ(c->selectedImages.size(), 1);
}

TEST_F(AddProductControllerTest, InputProblemsStopTheSaveBeforeTheQuestion)
{
    store.run([](sql::Connection& c) { c.insert(product("steel", "P_001", ProductType::purchase)); });
    auto c = open(store, std::nullopt, ProductType::sales);
    // A new product opens with a proposed code, so it has to be cleared to get the error for a
    // missing one.
    c->code.text.set(QString());
    c->pkgQty.text.set(QString());
    EXPECT_FALSE(save(*c));
    // The three errors appear after one attempt: a problem in one field does not hide those in the
    // others.
    EXPECT_EQ(c->code.error(), QStringLiteral("Please enter a product code"));
    EXPECT_EQ(c->name.error(), QStringLiteral("Please enter a product name"));
    EXPECT_EQ(c->baseUnitError(), QStringLiteral("Please select a base unit"));

    c->code.text.set(QStringLiteral("S_001"));
    fill(*c, QStringLiteral("Frame"));
    EXPECT_FALSE(save(*c));
    EXPECT_EQ(c->pkgQty.error(), QStringLiteral("Please enter a package qty"));

    c->pkgQty.text.set(QStringLiteral("1"));
    // With the main form complete, the component row is the only thing left to refuse.
    c->onBomProductSelect(c->bomCandidates.at(0));
    EXPECT_FALSE(save(*c));
    EXPECT_EQ(c->bomRows.at(0)->quantity.error(), QStringLiteral("Please enter a quantity"));
    EXPECT_EQ(c->bomRows.at(0)->unitError(), QStringLiteral("Please select a unit"));

    // Not empty, so it gets past the "enter a quantity" check, but it is no number and gets the
    // rule's message. Unit 0 is a real choice, different from no unit at all.
    c->bomRows.at(0)->quantity.text.set(QStringLiteral("."));
    c->bomRows.at(0)->unit.set(0);
    // Earlier refusals may have left messages, and the list compared below must hold only this
    // attempt's.
    prompts.messages.clear();
    EXPECT_FALSE(save(*c));
    EXPECT_EQ(c->bomRows.at(0)->quantity.error(), PurchaseProducts::quantityRule.message);
    ASSERT_FALSE(c->bomRows.at(0)->name.isEmpty());
    EXPECT_EQ(prompts.messages, QStringList{"Please enter valid quantity for " + c->bomRows.at(0)->name})
        << "a quantity that is no number names its component";
    // Never cleared in this test, so it covers all the attempts above.
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(AddProductControllerTest, TypedNumbersAreCheckedAtTheirFieldsBeforeAnyWrite)
{
    store.run([](sql::Connection& c) { c.insert(product("steel", "P_001", ProductType::purchase)); });
    struct Case {
        QString package;
        QString quantity;
        bool saved;
    };
    // Each refused case has exactly one bad field, which the checks below rely on. The edges are
    // covered from both sides: a package quantity of 1000000 passes and 1000001 does not, a
    // quantity of 1000000000 passes and 1000000001 does not. "1e3" is refused as a package
    // quantity although it would equal 1000, while spaces around 12 are accepted.
    const QList<Case> cases{
        {"1", "NaN", false},
        {"1", "-2", false},
        {"1", "inf", false},
        {"1", "1e308", false},
        {"1", "1000000001", false},
        {"1", "abc", false},
        {"0", "2", false},
        {"-1", "2", false},
        {"2.5", "2", false},
        {"1e3", "2", false},
        {"1000001", "2", false},
        {"NaN", "2", false},
        {"1000000", "1000000000", true},
        {" 12 ", "0.25", true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE((each.package + " / " + each.quantity).toStdString());
        // The registry is not reset between cases, so the component row of a refused case can
        // still be there; that is why the pick below depends on the list being empty.
        auto c = open(store, std::nullopt, ProductType::sales);
        fill(*c, QStringLiteral("Frame"));
        c->pkgQty.text.set(each.package);
        if (c->bomRows.isEmpty()) // a second pick of the component would remove its row
            c->onBomProductSelect(c->bomCandidates.at(0));
        ASSERT_EQ(c->bomRows.size(), 1);
        c->bomRows.at(0)->quantity.text.set(each.quantity);
        c->bomRows.at(0)->unit.set(2);
        // An accepted case asks its question, which would make a refused case after it fail.
        prompts.questions.clear();
        EXPECT_EQ(save(*c), each.saved) << prompts.messages.join(';').toStdString();
        if (each.saved) {
            continue;
        }
        EXPECT_TRUE(prompts.questions.isEmpty()) << "refused before the question";
        // Reads the text with the controller's own rule to learn which field is at fault. For
        // "2.5" / "2" it is the package quantity; for "1" / "abc" the package passes, so the error
        // belongs to the quantity.
        const bool packageBad = !AddProductController::pkgRule.read(each.package);
        EXPECT_EQ(c->pkgQty.error(),
                  packageBad ? std::optional<QString>(AddProductController::pkgRule.message) : std::nullopt);
        if (!packageBad) {
            EXPECT_EQ(c->bomRows.at(0)->quantity.error(), PurchaseProducts::quantityRule.message);
        }
    }
    // Only accepted quantities and multipliers reached the store.
    const QList<product_schema_info> lines = rows<product_schema_info>(store, QStringLiteral("1 = 1"));
    ASSERT_FALSE(lines.isEmpty());
    // Both values are exact as doubles, so comparing with == is sound.
    for (const product_schema_info& line : lines)
        EXPECT_TRUE(line.quantity == 1e9 || line.quantity == 0.25) << line.quantity;
    for (const product_info& saved : rows<product_info>(store, QStringLiteral("type = 1")))
        EXPECT_TRUE(saved.pkgMultiplier == 12 || saved.pkgMultiplier == 1000000) << saved.pkgMultiplier;
}

TEST_F(AddProductControllerTest, AUserWithoutTheRightCannotSave)
{
    // Holds only the read bit. The form is filled correctly, so the missing right is the only
    // reason left for a refusal.
    SignedInUser clerk(4, QJsonObject{{QStringLiteral("product"), PermissionsManager::bitOf(AccessLevel::read)}});
    auto c = open(store, std::nullopt, ProductType::purchase);
    fill(*c, QStringLiteral("Copper"));
    EXPECT_FALSE(save(*c));
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("You don't have permission to save this product")});
    EXPECT_TRUE(rows<product_info>(store).isEmpty());
}

TEST_F(AddProductControllerTest, ACopyGetsNewIdsAndLeavesItsSourceAlone)
{
    store.run([](sql::Connection& c) {
        c.insert(product("steel", "P_001", ProductType::purchase));
        product_info frame = product("frame", "S_001", ProductType::sales);
        // The source is disabled to show that a copy does not take this over: it opens enabled.
        frame.enabled = false;
        c.insert(frame);
        c.insert(specification_info{rid("spsize"), QStringLiteral("Size"), QStringLiteral("XL"), 0, rid("frame")});
        c.insert(product_schema_info{rid("lnsteel"), 2.0, 2, 0, rid("frame"), rid("steel")});
        c.insert(image_info{rid("img"), QByteArray("jpeg"), std::nullopt, 0, rid("frame")});
    });
    // No product id but a source id: the editor opens as a new product filled from the frame.
    auto c = open(store, std::nullopt, ProductType::sales, rid("frame"));
    // The source is the newest sale product, so S_001 leads to S_002.
    EXPECT_EQ(c->code.text(), QStringLiteral("S_002"));
    EXPECT_TRUE(c->isEnabled());
    ASSERT_EQ(c->bomRows.size(), 1);
    ASSERT_EQ(c->selectedImages.size(), 1);
    c->code.text.set(QStringLiteral("S_002"));
    ASSERT_TRUE(save(*c)) << prompts.messages.join(QLatin1Char(';')).toStdString();
    const QString copyId = c->lastSavedSalesProduct->id;
    // The source's row and the copy's; one row would mean that the source's had been moved.
    EXPECT_EQ(rows<specification_info>(store).size(), 2);
    for (const auto& spec : rows<specification_info>(store, QStringLiteral("\"product_id\" = '%1'").arg(copyId)))
        EXPECT_NE(spec.id, rid("spsize"));
    const auto lines = rows<product_schema_info>(store, QStringLiteral("\"sale_product\" = '%1'").arg(copyId));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_NE(lines.at(0).id, rid("lnsteel"));
    const auto images = rows<image_info>(store, QStringLiteral("\"product_id\" = '%1'").arg(copyId));
    ASSERT_EQ(images.size(), 1);
    EXPECT_NE(images.at(0).id, rid("img"));
    // Action 0 shows that saving the copy did not mark the source's line for upload.
    EXPECT_EQ(rows<product_schema_info>(store, QStringLiteral("\"id\" = '%1'").arg(rid("lnsteel"))).at(0).action, 0);
}

// Adds a folder for picture files, which Qt deletes together with the fixture.
class ImagesTest : public AddProductControllerTest {
protected:
    QTemporaryDir dir;
};

TEST_F(ImagesTest, ALargePictureIsStoredWithinTheCompressionLimits)
{
    auto c = open(store, std::nullopt, ProductType::purchase);
    const QString big = writePng(dir, QStringLiteral("big.png"), 3000, 2000);
    // Guards the test itself: a small file could meet the limits without any compression.
    ASSERT_GT(QFile(big).size(), 1000000);
    // The callable takes the place of the file dialog and returns the chosen path.
    await(c->pickImage([&] { return std::optional<QString>(big); }));
    drain(store);
    ASSERT_EQ(c->selectedImages.size(), 1) << prompts.messages.join(QLatin1Char(';')).toStdString();
    fill(*c, QStringLiteral("Copper"));
    ASSERT_TRUE(save(*c));
    const QList<image_info> images = rows<image_info>(store);
    ASSERT_EQ(images.size(), 1);
    EXPECT_LE(images.at(0).imageBlob->size(), Utils::maxImageBytes);
    QImage stored;
    // The source was a PNG, so loading as JPEG proves that the picture was converted and not just
    // copied.
    ASSERT_TRUE(stored.loadFromData(*images.at(0).imageBlob, "JPEG"));
    EXPECT_LE(stored.width(), 300);
    EXPECT_EQ(images.at(0).action, 1);
}

TEST_F(ImagesTest, AFileThatIsNoImageIsRefusedWithItsReason)
{
    auto c = open(store, std::nullopt, ProductType::purchase);
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closing writes the buffered text to disk before the picker reads the file. Its name ends in
    // .png, so the refusal has to come from the content.
    text.close();
    await(c->pickImage([&] { return std::optional<QString>(text.fileName()); }));
    EXPECT_TRUE(c->selectedImages.isEmpty());
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Error processing image: Unable to decode image.")});
}

TEST_F(ImagesTest, AFifthImageIsRefusedUntilOneIsRemoved)
{
    store.run([](sql::Connection& c) {
        c.insert(product("steel", "P_001", ProductType::purchase));
        // Uploaded before, so its deletion waits for the server (refused here) to drop the file.
        c.insert(image_info{rid("img"), QByteArray("jpeg"),
                            QStringLiteral("http://127.0.0.1:1/api/files/product_info/steel/a.jpg"), 0, rid("steel")});
    });
    auto c = open(store, rid("steel"));
    const QString small = writePng(dir, QStringLiteral("small.png"), 40, 40);
    int asked = 0;
    const auto chooser = [&] {
        ++asked;
        return std::optional<QString>(small);
    };
    for (int i = 0; i < 4; ++i)
        await(c->pickImage(chooser));
    // The stored image and three picks make four. The fourth pick is refused before a file is
    // asked for, so the chooser runs only three times.
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(c->visibleImageCount(), 4);
    EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Image selection limit is full")});
    // Marking the stored one for deletion makes room for one more.
    c->deleteImage(c->selectedImages.at(0));
    // The list now holds five items, but the one marked for deletion is not counted as visible.
    await(c->pickImage(chooser));
    EXPECT_EQ(c->visibleImageCount(), 4);
    ASSERT_TRUE(save(*c));
    const QList<image_info> removed = rows<image_info>(store, QStringLiteral("\"id\" = '%1'").arg(rid("img")));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).action, 3);
    // Three picks from the loop and one after the deletion; the uploaded image stays beside them
    // with action 3.
    EXPECT_EQ(rows<image_info>(store, QStringLiteral("\"action\" = 1")).size(), 4);
}

} // namespace
