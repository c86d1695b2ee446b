/*
 * Drives the product editor with key presses and clicks, then checks its widgets, its controller
 * and the rows a save leaves in the store. The fixture seeds one purchase product and one category
 * of each type, and every test then calls show(), which puts an AddProduct into the host window
 * and waits for its first load. Loading and saving run asynchronously, so drain(store) or a
 * polling wait has to come before a check of their results. Dialogs are reached through
 * waitForModal() or by title, and are held in a QPointer where the test waits for them to vanish.
 */
#include "app/modules/products/views/add_bom.h"
#include "app/modules/products/views/add_product.h"
#include "app/modules/products/views/category_picker.h"
#include "app/modules/products/views/type_toggle.h"
#include "app/widgets/app_theme.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/pick_list_dialog.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "products_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ProductsFixture;
using ScreenDriver::press;
using ScreenDriver::type;

namespace {

// Each test gets a new store, host window and editor. What outlives a test, such as the registry
// and posted events, is cleared in TearDown().
class AddProductViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::apply(*qApp);
        // Awaited before any editor exists, so a new sales product opens with the two
        // specifications Colour and Size, in that order.
        await(PreferenceDB::instance().putString(Preferences::saleDefualtProudctSpecs,
                                                 QStringLiteral(R"(["Colour","Size"])")));
        // With P_001 taken, the next purchase code is P_002 while sales codes still start at
        // S_001. One category per type lets a test see by count alone that the picker filters by
        // type.
        store.run([](sql::Connection& c) {
            c.insert(product("steel", "P_001", ProductType::purchase));
            c.insert(category_info{rid("frames"), QStringLiteral("Frames"), enumIndex(ProductType::sales), 0});
            c.insert(category_info{rid("metals"), QStringLiteral("Metals"), enumIndex(ProductType::purchase), 0});
        });
        // The height matters: the test of the bill of material's table expects 900 / 5 = 180
        // pixels from it.
        host.resize(1366, 900);
        // A layout built with a parent installs itself on that widget, which owns it from then on;
        // show() finds it through host.layout().
        new QVBoxLayout(&host);
    }
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT may leave a dialog open. Visible ones are
        // rejected first, while the editor that opened them still exists.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        // The editor goes before the registry is reset and while the store is still there. If it
        // is already gone the QPointer is null, and deleting null does nothing.
        delete editor;
        rx::Registry::instance().reset();
        // Lets work that is still queued finish against the open store.
        drain(store);
        // Objects released with deleteLater() wait for an event loop. Sending their events here
        // destroys them now instead of during the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ASSERT_TRUE needs a function that returns void, and a failure in it leaves show() only; the
    // calling test runs on.
    void show(AddProductArgs args)
    {
        editor = new AddProduct(std::move(args), &host);
        host.layout()->addWidget(editor);
        host.show();
        // QApplication::focusWidget() stays null without an active window, so every check of the
        // focus depends on this activation.
        QApplication::setActiveWindow(&host);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        // First the editor's own loading runs to its end, then the events it posted, such as
        // layout changes, are delivered. After that the fields can be read.
        drain(store);
        QCoreApplication::processEvents();
    }

    // Null when no widget has the focus. It is asked anew on each call, so it can be polled inside
    // qWaitFor().
    QWidget* focused() const { return QApplication::focusWidget(); }

    // The top modal dialog of the given class, once it is open.
    template <class D>
    D* waitForModal()
    {
        // Polls for up to five seconds and stays null if no modal widget of class D appears, so
        // callers assert the result. With D = QDialog any modal dialog matches, also one that was
        // open before; such callers check the object name as well.
        D* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = qobject_cast<D*>(QApplication::activeModalWidget())) != nullptr; },
                              5000);
        if (found) {
            // Key presses that go to the focused widget arrive in the dialog only once its window
            // is active.
            found->activateWindow();
            (void)QTest::qWaitForWindowActive(found);
        }
        return found;
    }

    // Members are destroyed in reverse order, so the host window and its children go before the
    // store they work on.
    NoServer noServer;
    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    RecordingPrompts prompts;
    QWidget host;
    // The host owns the editor as its parent. The QPointer only watches it and turns null when it
    // is destroyed.
    QPointer<AddProduct> editor;
};

// Walks the whole form in focus order: name, description, package, category, base unit, "Add
// Specification". Each focus check proves that the key before it moved on by itself, except where
// the test sets the focus explicitly.
TEST_F(AddProductViewTest, ANewSaleProductIsEnteredByKeyboard)
{
    // An empty first argument means a new product; the editing test passes the id of a stored one
    // there.
    show(AddProductArgs{std::nullopt, std::nullopt, ProductType::sales, {}});
    EXPECT_EQ(editor->title(), QStringLiteral("Add Product"));
    EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Save"));
    // Codes are counted per type: the store holds P_001 but no sales product, so the first
    // proposal is S_001.
    EXPECT_EQ(editor->codeField()->lineEdit()->text(), QStringLiteral("S_001"));
    // The focus may reach the name field only after show() has returned, so it is polled. The keys
    // typed next go to whichever widget has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == editor->nameField()->lineEdit(); }));

    type(QStringLiteral("Frame"));
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), editor->descriptionField()->lineEdit());
    type(QStringLiteral("Welded frame"));
    press(Qt::Key_Return);
    EXPECT_EQ(focused(), editor->packageField()->lineEdit());
    type(QStringLiteral("1x0")); // replaces the selected "1"; the letter is refused
    EXPECT_EQ(editor->packageField()->lineEdit()->text(), QStringLiteral("10"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), editor->categoryPicker()->field());

    // The category picker lists the sale categories only; Enter takes the first one shown.
    QTest::keyClick(editor->categoryPicker()->field(), Qt::Key_Return);
    // The dialog is destroyed after it closes, and the QPointer makes that visible as null; a
    // plain pointer would dangle.
    QPointer<PickListDialog> categories = waitForModal<PickListDialog>();
    ASSERT_TRUE(categories);
    EXPECT_EQ(categories->title(), QStringLiteral("Select Category"));
    // Two categories are stored, but Metals belongs to the purchase type, which leaves Frames.
    EXPECT_EQ(categories->list()->count(), 1);
    // Upper case on purpose: "FRA" has to find "Frames".
    QTest::keyClicks(categories->search(), QStringLiteral("FRA"));
    QTest::keyClick(categories->search(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !categories; }));
    EXPECT_EQ(editor->categoryPicker()->field()->text(), QStringLiteral("Frames"));
    // Window and focus are set by hand here, so the steps below don't depend on where the picker
    // leaves the keyboard. The last test covers that hand-over.
    QApplication::setActiveWindow(&host);
    editor->baseUnitBox()->setFocus();

    // A single Down lands on index 0, and that choice also moves the focus on to the button.
    QTest::keyClick(editor->baseUnitBox(), Qt::Key_Down);
    EXPECT_EQ(editor->controller()->selectedBaseUnit(), 0);
    EXPECT_EQ(focused(), editor->addSpecificationButton());

    // The default specifications: fill Size.
    const auto sizeEdit = [&] {
        // The field is looked up on each call by its placeholder, so no pointer is kept between
        // the steps.
        for (auto* edit : editor->specificationList()->findChildren<QLineEdit*>())
            if (edit->placeholderText() == QStringLiteral("Size"))
                return edit;
        // Without the cast the lambda would have two different return types, which the compiler
        // can't deduce. Null means that no such field exists.
        return static_cast<QLineEdit*>(nullptr);
    };
    ASSERT_TRUE(sizeEdit());
    sizeEdit()->setFocus();
    // Colour is left empty on purpose; the count of saved specifications below depends on it.
    QTest::keyClicks(sizeEdit(), QStringLiteral("XL"));

    // A component through the search dialog.
    editor->bom()->addButton()->setFocus();
    QTest::keyClick(editor->bom()->addButton(), Qt::Key_Space);
    QPointer<PickListDialog> components = waitForModal<PickListDialog>();
    ASSERT_TRUE(components);
    EXPECT_EQ(components->title(), QStringLiteral("Add Bill Of Material"));
    // Lower case against the code P_001, so the search covers codes and ignores case.
    QTest::keyClicks(components->search(), QStringLiteral("p_0"));
    // Unlike the category picker, Enter keeps this dialog open: it ticks the row and adds the line
    // to the table at once. Escape closes the dialog later and the line stays.
    QTest::keyClick(components->search(), Qt::Key_Return);
    EXPECT_EQ(components->list()->item(0)->checkState(), Qt::Checked);
    ASSERT_EQ(editor->bom()->table()->rowCount(), 1);
    QTest::keyClick(components->search(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !components; }));

    // Column 2 holds the quantity and column 3 the unit. A missing cell or another widget class
    // gives null, which the next line catches.
    auto* quantity = qobject_cast<FormLineEdit*>(editor->bom()->table()->cellWidget(0, 2));
    ASSERT_TRUE(quantity);
    QApplication::setActiveWindow(&host);
    quantity->lineEdit()->setFocus();
    EXPECT_TRUE(quantity->errorText().isEmpty()) << "no message before the field is touched";
    // A character typed and removed leaves the field empty but edited, which is the state in which
    // the message has to appear.
    QTest::keyClick(quantity->lineEdit(), Qt::Key_Period);
    QTest::keyClick(quantity->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(quantity->errorText(), QStringLiteral("Please enter a quantity")) << "shown from the first edit";
    // The second period and the letter are refused one by one, so "2.5.a" leaves "2.5", and a
    // valid number clears the message.
    QTest::keyClicks(quantity->lineEdit(), QStringLiteral("2.5.a"));
    EXPECT_EQ(quantity->lineEdit()->text(), QStringLiteral("2.5"));
    EXPECT_TRUE(quantity->errorText().isEmpty());
    auto* unit = editor->bom()->table()->cellWidget(0, 3)->findChild<QComboBox*>();
    unit->setFocus();
    // Two presses: the first selects index 0, the second index 1, which the row's model has to
    // show.
    QTest::keyClick(unit, Qt::Key_Down);
    QTest::keyClick(unit, Qt::Key_Down);
    EXPECT_EQ(editor->controller()->bomRows.at(0)->unit(), 1);
    EXPECT_TRUE(saveScreenshot(host, QStringLiteral("product_editor_new")));

    editor->saveButton()->setFocus();
    QTest::keyClick(editor->saveButton(), Qt::Key_Space);
    // Runs the save to its end; before this neither isSaved() nor the rows can be relied on.
    drain(store);
    // If the save was refused, the recorded prompts give the reason in the test's output.
    ASSERT_TRUE(editor->controller()->isSaved()) << prompts.messages.join(QLatin1Char(';')).toStdString();
    // The condition keeps the seeded steel out, which sits in the same table with the purchase
    // type.
    const QList<product_info> saved = rows<product_info>(store, QStringLiteral("\"type\" = 1"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).name, QStringLiteral("Frame"));
    EXPECT_EQ(saved.at(0).description, QStringLiteral("Welded frame"));
    EXPECT_EQ(saved.at(0).pkgMultiplier, 10);
    EXPECT_EQ(saved.at(0).categoryId, rid("frames"));
    EXPECT_EQ(saved.at(0).baseUnit, 0);
    const QList<specification_info> specs = rows<specification_info>(store);
    // The form offered Colour and Size, but an empty value isn't stored, so only Size makes a row.
    ASSERT_EQ(specs.size(), 1);
    EXPECT_EQ(specs.at(0).value, QStringLiteral("XL"));
    const QList<product_schema_info> lines = rows<product_schema_info>(store);
    ASSERT_EQ(lines.size(), 1);
    // 2.5 has an exact binary form, so comparing for equality is enough.
    EXPECT_EQ(lines.at(0).quantity, 2.5);
    EXPECT_EQ(lines.at(0).unit, 1);
}

// The bill of material's table is a fifth of the window's height, and follows the window when
// it is made smaller or larger.
TEST_F(AddProductViewTest, TheBillOfMaterialTableIsAFifthOfTheWindowsHeight)
{
    show(AddProductArgs{std::nullopt, std::nullopt, ProductType::sales, {}});
    EXPECT_EQ(editor->bom()->table()->height(), 900 / 5);
    // One smaller and one larger step: 600 / 5 = 120, then 768 / 5 = 153, as integer division
    // drops the fraction.
    for (const int height : {600, 768}) {
        host.resize(1366, height);
        // Delivers outstanding resize and layout events before the height is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(editor->bom()->table()->height(), height / 5) << height;
    }
}

// Opens the nested editor twice from the same search dialog. The first is left with Escape and
// must change neither the store nor the bill of material; the second is saved and must show up in
// both and in the list.
TEST_F(AddProductViewTest, TheNestedEditorReturnsItsProductAndEscapeLeavesNothing)
{
    show(AddProductArgs{std::nullopt, std::nullopt, ProductType::sales, {}});
    editor->bom()->addButton()->setFocus();
    QTest::keyClick(editor->bom()->addButton(), Qt::Key_Space);
    QPointer<PickListDialog> components = waitForModal<PickListDialog>();
    ASSERT_TRUE(components);
    // A second name for the same dialog, used below to check that it survives the closing of each
    // nested editor.
    QPointer<PickListDialog> search = components;

    // Ctrl+N opens the nested editor for a purchase material; Escape closes it unsaved.
    QTest::keyClick(components->search(), Qt::Key_N, Qt::ControlModifier);
    auto* nested = waitForModal<QDialog>();
    ASSERT_TRUE(nested);
    // The search dialog is modal too, so the object name tells whether the nested editor was
    // really the one found.
    ASSERT_EQ(nested->objectName(), QStringLiteral("NestedProductEditor"));
    auto* inner = nested->findChild<AddProduct*>();
    ASSERT_TRUE(inner);
    // The proposed code comes from the store and is there only after the inner editor's load has
    // finished.
    drain(store);
    EXPECT_EQ(inner->controller()->selectedType(), ProductType::purchase);
    // Steel has P_001, so the next purchase code is P_002.
    EXPECT_EQ(inner->codeField()->lineEdit()->text(), QStringLiteral("P_002"));
    // A purchase material has neither a package size nor a bill of material, so the editor hides
    // both for this type.
    EXPECT_FALSE(inner->packageField()->isVisible());
    EXPECT_FALSE(inner->bom()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == inner->nameField()->lineEdit(); }));
    type(QStringLiteral("Copper"));
    EXPECT_TRUE(saveScreenshot(*nested, QStringLiteral("product_editor_nested")));
    // nested is a plain pointer and dangles once the dialog is destroyed; waiting for the end
    // needs a QPointer.
    QPointer<QDialog> first = nested;
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first; }));
    drain(store);
    // The one row is the seeded steel; the typed "Copper" wasn't written.
    EXPECT_EQ(rows<product_info>(store).size(), 1);
    EXPECT_TRUE(search) << "the search dialog stays open beneath";
    EXPECT_TRUE(editor->controller()->bomRows.isEmpty());

    // Saved, the new material is listed, ticked and added with an empty quantity.
    QTest::keyClick(search->search(), Qt::Key_N, Qt::ControlModifier);
    nested = waitForModal<QDialog>();
    // The pointer is tested first, so a dialog that failed to open ends the test here instead of
    // being read through null.
    ASSERT_TRUE(nested && nested->objectName() == QStringLiteral("NestedProductEditor"));
    inner = nested->findChild<AddProduct*>();
    drain(store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == inner->nameField()->lineEdit(); }));
    type(QStringLiteral("Copper"));
    inner->baseUnitBox()->setFocus();
    press(Qt::Key_Down);
    QPointer<QDialog> second = nested;
    inner->saveButton()->setFocus();
    press(Qt::Key_Space);
    drain(store);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second; })) << prompts.messages.join(QLatin1Char(';')).toStdString();
    // The line is added after the nested dialog has gone, so it is polled instead of checked
    // directly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->controller()->bomRows.size() == 1; }));
    drain(store);
    EXPECT_EQ(editor->controller()->bomRows.at(0)->name, QStringLiteral("Copper"));
    EXPECT_TRUE(editor->controller()->bomRows.at(0)->quantity.text().isEmpty());
    ASSERT_TRUE(search);
    // Steel stays at index 0 and the new material follows at index 1, ticked because its line is
    // already in the table.
    ASSERT_EQ(search->list()->count(), 2);
    EXPECT_EQ(search->list()->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(rows<product_info>(store, QStringLiteral("\"name\" = 'Copper'")).size(), 1);
}

TEST_F(AddProductViewTest, EditingShowsTheStoredProductWithItsTypeFixed)
{
    // The rows are written directly, bypassing the editor's own save, so the test depends on
    // loading alone.
    store.run([](sql::Connection& c) {
        // S_007 differs from the S_001 a new product would be given, which proves that the shown
        // code was read from the store.
        product_info frame = product("frame", "S_007", ProductType::sales);
        frame.enabled = false;
        frame.categoryId = rid("frames");
        frame.description = QStringLiteral("Welded frame");
        c.insert(frame);
        c.insert(specification_info{rid("spsize"), QStringLiteral("Size"), QStringLiteral("XL"), 0, rid("frame")});
        c.insert(product_schema_info{rid("lnsteel"), 2.0, 2, 0, rid("frame"), rid("steel")});
        // Makes a real JPEG in memory. The buffer writes into bytes and has to be open for writing
        // before save() is called.
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        c.insert(image_info{rid("img"), bytes, std::nullopt, 0, rid("frame")});
    });
    // No type is passed: the editor has to take it from the stored product.
    show(AddProductArgs{rid("frame"), std::nullopt, std::nullopt, {}});
    EXPECT_EQ(editor->title(), QStringLiteral("Update Product"));
    EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("Update"));
    EXPECT_EQ(editor->codeField()->lineEdit()->text(), QStringLiteral("S_007"));
    EXPECT_EQ(editor->categoryPicker()->field()->text(), QStringLiteral("Frames"));
    EXPECT_FALSE(editor->enabledSwitch()->isChecked());
    EXPECT_FALSE(editor->typeToggle()->segment(ProductType::purchase)->isEnabled());
    EXPECT_EQ(editor->bom()->table()->rowCount(), 1);
    // The strip shows one label per image, so counting the labels counts the images.
    EXPECT_EQ(editor->imageStrip()->findChildren<QLabel*>().size(), 1);
    EXPECT_TRUE(saveScreenshot(host, QStringLiteral("product_editor_edit")));

    // A stored image marked for deletion is hidden at once.
    editor->imageStrip()->findChild<QToolButton*>()->click();
    // No events are processed between the click and this check. findChildren() would also list
    // widgets that still wait for deletion, so the label must already have left the strip.
    EXPECT_TRUE(editor->imageStrip()->findChildren<QLabel*>().isEmpty());
}

// The unsynced-limit warning closed by a click on "Later" gives the editor back: once the waiting
// rows are uploaded, the next Save stores the product.
TEST_F(AddProductViewTest, SaveWorksAgainAfterTheUnsyncedLimitsLater)
{
    store.run([](sql::Connection& c) {
        // The <= makes one row more than the limit. For i = 3 the code is P_103, padded to two
        // digits; the create action marks each row as not yet uploaded.
        for (int i = 0; i <= AddProductController::maxUnsyncedProducts; ++i)
            c.insert(product(QStringLiteral("wait%1x").arg(i), QStringLiteral("P_1%1").arg(i, 2, 10, QLatin1Char('0')),
                             ProductType::purchase, enumIndex(ActionTypes::create)));
    });
    show(AddProductArgs{std::nullopt, std::nullopt, ProductType::sales, {}});
    UserInput::type(QStringLiteral("Frame"), editor->nameField()->lineEdit());
    UserInput::key(Qt::Key_Down, editor->baseUnitBox());
    ScreenDriver::click(editor->saveButton());
    // Found by its title; null after five seconds, which the next line reports together with the
    // recorded prompts.
    QDialog* warning = ScreenDriver::waitForDialog(QStringLiteral("Maximum Unsynced Items Reached"), 5000);
    ASSERT_TRUE(warning) << prompts.messages.join(QLatin1Char(';')).toStdString();
    ScreenDriver::click(ScreenDriver::button(warning, QStringLiteral("Later")));
    // isSaving() has to fall back to false after "Later"; a save that kept waiting for the dialog
    // would run into the timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor->controller()->isSaving(); }, 5000))
        << "the save never came back from the warning";

    // Action 0 marks every product as uploaded, which brings the waiting count below the limit
    // without a server.
    store.run([](sql::Connection& c) { c.execute(QStringLiteral("UPDATE product_info SET action = 0")); });
    // Nothing is typed again: the editor has to have kept the name and the unit.
    ScreenDriver::click(editor->saveButton());
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->controller()->isSaved(); }, 5000))
        << prompts.messages.join(QLatin1Char(';')).toStdString();
    // Exactly one row also shows that the interrupted save left no product of its own behind.
    EXPECT_EQ(rows<product_info>(store, QStringLiteral("name = 'Frame'")).size(), 1);
}

} // namespace

// The keyboard is never left nowhere by a closing dialog: the category picker hands it on to the
// base unit, and a specification just added takes it for its value.
TEST_F(AddProductViewTest, AfterThePickerAndTheNewSpecificationTheKeyboardGoesOn)
{
    show(AddProductArgs{std::nullopt, std::nullopt, ProductType::sales, {}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == editor->nameField()->lineEdit(); }));
    editor->categoryPicker()->field()->setFocus();
    // Without a target widget the key goes to whatever has the focus, here the picker's field.
    UserInput::key(Qt::Key_Return);
    QPointer<PickListDialog> categories = waitForModal<PickListDialog>();
    ASSERT_TRUE(categories);
    UserInput::type(QStringLiteral("FRA"), categories->search());
    UserInput::key(Qt::Key_Return, categories->search());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !categories; }));
    EXPECT_EQ(editor->categoryPicker()->field()->text(), QStringLiteral("Frames"));
    // The test sets no focus itself after the dialog closes, so reaching the base unit is the
    // editor's own doing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == editor->baseUnitBox(); }, 2000))
        << "focus on " << (focused() ? focused()->metaObject()->className() : "nothing");

    // Typed on, the keys reach the base unit, and its choice hands on to "Add Specification".
    UserInput::key(Qt::Key_Down);
    EXPECT_EQ(editor->controller()->selectedBaseUnit(), 0);
    ASSERT_EQ(focused(), editor->addSpecificationButton());
    UserInput::key(Qt::Key_Space);
    QDialog* add = ScreenDriver::waitForDialog(QStringLiteral("Add Specification"), 5000);
    ASSERT_TRUE(add);
    // Typed without a target, so the dialog must have put the focus into its input by itself.
    UserInput::type(QStringLiteral("Finish"));
    UserInput::key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ScreenDriver::dialog(QStringLiteral("Add Specification")); }));
    // The value field of the new specification carries the typed name as its accessible name. The
    // cast gives null if the focus is nowhere or not in a line edit, and polling goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* edit = qobject_cast<QLineEdit*>(focused());
        return edit && edit->accessibleName() == QStringLiteral("Finish");
    }, 2000)) << "focus on " << (focused() ? focused()->metaObject()->className() : "nothing");
    UserInput::type(QStringLiteral("Matte"));
    const auto specs = editor->controller()->specEntries.values();
    // The entries are Colour, Size and then the new one, so the last is Finish.
    EXPECT_EQ(specs.last()->value(), QStringLiteral("Matte"));
}
