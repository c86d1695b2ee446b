/*
 * Runs the Dispatch, Moulding and Batch Update screens inside the real application window, with a
 * seeded store beneath. A test chooses a drawer entry, takes the screen from the navigator as the
 * current page, types codes into its scanner field and saves. It then checks the page's table, the
 * navigation stack and the rows written to the store. Reads and writes are answered later by a
 * worker, so tests call settle() or poll before they look. Several tests hold that worker back to
 * act while an answer is still due. Openers, preferences and the toast message are shared by the
 * whole process, so tests set or clear them around their use.
 */
#include "app/database/models/dispatch_pref.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/preference_db.h"
#include "app/database/schema/tables.h"
#include "app/modules/inventory/controllers/stage_move_texts.h"
#include "app/modules/clients/clients_openers.h"
#include "app/modules/inventory/stage_moves_openers.h"
#include "app/modules/inventory/views/inventory_batch_update.h"
#include "app/modules/inventory/views/bom_batch_select.h"
#include "app/modules/inventory/views/inventory_states_view.h"
#include "app/modules/inventory/views/select_client.h"
#include "app/domain/app_routes.h"
#include "app/domain/unit_of_measures.h"
#include "app/routes/app_window.h"
#include "app/widgets/app_bar_controller.h"
#include "app/widgets/hk_drawer_items.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "app/widgets/pick_list_dialog.h"
#include "app/widgets/screen_requests.h"
#include "app/widgets/screens.h"
#include "fixtures/app_screen.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/in_march.h"
#include "fixtures/screen_driver.h"
#include "fixtures/layout_check.h"
#include "fixtures/themed_app.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/user_input.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/row_table_view.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The Dispatch and batch update screens reached from their drawer entries, codes typed as a
// scanner types them.
class StageMoveScreenTest : public ::testing::Test {
protected:
    // The store and the stage names are filled first, then the openers are installed, then the
    // dashboard is shown. The drawer entries chosen by the tests depend on those three.
    void SetUp() override
    {
        store.run([](sql::Connection& c) {
            c.insert(product_info{"tray", "Tray", "S_001", std::nullopt, true, enumIndex(ProductType::sales), 1,
                                  enumIndex(UnitCategory::individualUnits), 1, inMarch(1), std::nullopt, std::nullopt});
            c.insert(inventory_doc_info{"doc-t", inMarch(2), enumIndex(DocTypes::internal), "NB-1", std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
            c.insert(inventory_info{"t1", "T-1", 0, "tray", "doc-t"});
            // The first list holds one stage per piece: T-1-1 and T-1-2 are at stage 4, Finished
            // Goods, and T-1-3 is at stage 3, Moulding. Most tests below rest on this split, so a
            // change here changes their expected rows and counts.
            c.insert(inventory_status_info{"t1-0", "[4,4,3]", 0, "[1.0,1.0,1.0]", 0, "", inMarch(2), 0, "t1", "t1-0"});
        });
        // The names the tables show come from this list, such as "Finished Goods" for stage 4. A
        // screen whose stage is not in it closes again, which a test further down relies on.
        await(
            PreferenceDB::instance().putString(Preferences::saleStages,
                                               R"([{"stage":3,"name":"Moulding"},{"stage":4,"name":"Finished Goods"},)"
                                               R"({"stage":10,"name":"Dispatch"},{"stage":19,"name":"Return"}])"));
        StageMovesOpeners::installOpeners();
        AppScreen::showDashboard(window);
        settle();
    }
    // Openers are installed for the process and not for the window, so they are emptied here. The
    // last settle() carries out the deletions that closing the screens has put off.
    void TearDown() override
    {
        nav::Opener<StageMoveRequest>::install({});
        nav::Opener<BatchUpdateRequest>::install({});
        AppScreen::closeAll();
        settle();
    }
    // One answer from the store can start another read or delete a widget later, so several rounds
    // are run. The number is fixed and nothing is checked, so a test that needs a certain state
    // puts settle() inside a qWaitFor() on that state.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            store.settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void choose(const QString& group, const QString& title)
    {
        AppScreen::chooseInDrawer(group, title);
        settle();
    }
    // The batch update screen from its drawer entry, every piece of T-1 listed by a scanned "All"
    // code; null when it did not get there.
    InventoryBatchUpdate* batchUpdateOfAllOfT1()
    {
        choose(QStringLiteral("Manage Stock (Sale)"), QStringLiteral("Batch Update"));
        auto* page = qobject_cast<InventoryBatchUpdate*>(nav::Navigator::instance().currentPage());
        if (!page)
            return nullptr;
        // The offscreen platform leaves the window inactive after the drawer closes.
        QApplication::setActiveWindow(&window);
        // Keys go to whichever widget has the focus, so typing has to wait until the scanner field
        // has it. Null is returned on failure because ASSERT does not fit a function with a
        // result; the caller asserts on the pointer.
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == page->scanner(); }))
            return nullptr;
        ScreenDriver::type(QStringLiteral("T-1-3")); // "All": every piece of T-1
        ScreenDriver::press(Qt::Key_Return);
        // An idle code queue alone would also be true if the code had listed nothing, so the three
        // rows of T-1 are part of the condition.
        const bool listed = QTest::qWaitFor([&] {
            settle();
            return !page->controller()->codes.busy() && page->table()->rowCount() == 3;
        });
        return listed ? page : nullptr;
    }

    // Piece S-9-1 of Tray in staging; a Tray takes 2 kg of Resin, in stock in batches R-1 and G-7.
    // The moulding move screen over a staged tray that takes resin, its scanner field holding the
    // keyboard; null when the screen did not open or the field never got the keyboard.
    InventoryStatesView* openMouldingWithStagedTray()
    {
        // The stock is stored before the screen opens, so whatever the screen reads on opening
        // already includes it.
        storeStagedTrayWithResin();
        return openMoulding();
    }

    // The staged tray scanned on the moulding screen: the material cell of the bill of material
    // it asks for, or null.
    BomBatchSelect* scanStagedTrayForItsMaterial(InventoryStatesView* page)
    {
        // Accepts the null of a screen that did not open, so the two helpers can be nested and the
        // caller has one pointer to check.
        if (!page)
            return nullptr;
        // The keys reach the scanner field because openMoulding() returns a page only once that
        // field has the focus.
        ScreenDriver::type(QStringLiteral("S-9-1"));
        ScreenDriver::press(Qt::Key_Return);
        QDialog* bom = ScreenDriver::waitForDialog(QStringLiteral("Bill of Material"), 5000);
        if (!bom)
            return nullptr;
        settle();
        // Resin is the one material of a tray, so the first cell found is the one wanted.
        return bom->findChild<BomBatchSelect*>();
    }

    // The moulding move screen from its drawer entry, its scanner field holding the keyboard.
    InventoryStatesView* openMoulding()
    {
        choose(QStringLiteral("Manage Stock (Sale)"), QStringLiteral("Moulding"));
        auto* page = qobject_cast<InventoryStatesView*>(nav::Navigator::instance().currentPage());
        if (!page)
            return nullptr;
        settle();
        // The focus can arrive some events after the page is current, so it is polled for and not
        // read once.
        const bool scanning = QTest::qWaitFor([&] { return QApplication::focusWidget() == page->scanner(); });
        return scanning ? page : nullptr;
    }

    // Adds the purchased material, the rule that a tray takes it, two batches of it and the staged
    // tray S-9. The tray product and "doc-t" come from SetUp, so this has to run after it.
    void storeStagedTrayWithResin()
    {
        const int kg = enumIndex(UnitCategory::weight);
        store.run([kg](sql::Connection& c) {
            c.insert(product_info{"resin", "Resin", "P_001", std::nullopt, true, enumIndex(ProductType::purchase), 1,
                                  kg, 1, inMarch(1), std::nullopt, std::nullopt});
            // Links tray to resin with a quantity of 2.0, which is what one scanned tray asks for.
            c.insert(product_schema_info{"bom1", 2.0, 2, 0, "tray", "resin"});
            for (const char* id : {"r1", "r2"}) {
                const QString doc = QStringLiteral("doc-") + QLatin1String(id);
                c.insert(inventory_doc_info{doc, inMarch(1), enumIndex(DocTypes::inward), "IN-1", std::nullopt,
                                            std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
                c.insert(inventory_info{id, QLatin1String(id) == "r1" ? "R-1" : "G-7", 0, "resin", doc});
                // Each batch has two pieces of 3.0, so choosing one batch gives 6.00, more than
                // the 2.0 a single tray needs.
                c.insert(inventory_status_info{QLatin1String(id) + QStringLiteral("-0"), "[15,15]", 2, "[3.0,3.0]", 0,
                                               "", inMarch(1), 0, id, QLatin1String(id) + QStringLiteral("-0")});
            }
            c.insert(inventory_info{"s9", "S-9", 0, "tray", "doc-t"});
            c.insert(inventory_status_info{"s9-0", "[1]", 0, "[1.0]", 0, "", inMarch(2), 0, "s9", "s9-0"});
        });
    }

    // Declared in this order so that the window is destroyed first, while the store and the
    // signed-in user its screens work with still exist.
    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    AppWindow window;
};

// Follows a dispatch from the scanned codes through the header fields to the stored document, with
// codes among them that must not be listed.
TEST_F(StageMoveScreenTest, ADispatchTypedByKeyboardListsTheValidCodesAndSaves)
{
    choose(QStringLiteral("Inventory Entry"), QStringLiteral("Challan Dispatch(Outward)"));
    auto* page = qobject_cast<InventoryStatesView*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(page);
    settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page->scanner(); }));
    // Five codes give two rows: the second T-1-1 is a repeat, T-1-3 is still at Moulding, and "12"
    // names no piece of a batch.
    for (const char* code : {"T-1-1", "T-1-1", "T-1-3", "T-1-2", "12"}) {
        ScreenDriver::type(QString::fromLatin1(code));
        ScreenDriver::press(Qt::Key_Return);
        // The field is emptied after a refused code too, otherwise the next scan would be added to
        // the old text.
        EXPECT_TRUE(page->scanner()->text().isEmpty());
    }
    (void)QTest::qWaitFor([&] {
        settle();
        return !page->controller()->codes.busy();
    });
    // The outcome of the wait above is dropped on purpose, because a scan that did not finish
    // shows up in this row count.
    nav::RowTableView* table = page->table();
    ASSERT_EQ(table->rowCount(), 2);
    // Rows keep the order of scanning. Column 2 holds the code, column 3 the stage the piece is at
    // and column 4 the stage it goes to.
    EXPECT_EQ(table->text(0, 2), QStringLiteral("T-1-1"));
    EXPECT_EQ(table->text(1, 2), QStringLiteral("T-1-2"));
    EXPECT_EQ(table->text(1, 3), QStringLiteral("Finished Goods"));
    EXPECT_EQ(table->text(1, 4), QStringLiteral("Dispatch"));
    // The number is filled in by the screen; nothing was typed into this field.
    EXPECT_EQ(page->field(QStringLiteral("Doc No"))->text(), QStringLiteral("DOC_001"));
    // Typed in lower case to show that the field turns it into capitals; the stored document is
    // checked for the same capitals below.
    QTest::keyClicks(page->field(QStringLiteral("Vehicle No")), QStringLiteral("mh12ab"));
    EXPECT_EQ(page->field(QStringLiteral("Vehicle No"))->text(), QStringLiteral("MH12AB"));
    saveScreenshot(window, QStringLiteral("stage_move_dispatch"));
    // With its rows, at a laptop's and at the smallest size: the date and time readable, every
    // column in reach, nothing cut off.
    for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
        // Lives for one pass of the loop, so the theme is gone again before the save that follows.
        const ThemedApp theme; // the date and time buttons as the theme draws them
        window.resize(size);
        QTest::qWait(300); // the message of the last scan slides in
        QCoreApplication::processEvents();
        EXPECT_EQ(LayoutCheck::faults(&window, size), QStringList()) << size.width();
        saveScreenshot(window, QStringLiteral("stage_move_dispatch_%1x%2").arg(size.width()).arg(size.height()));
    }

    page->saveButton()->click();
    QDialog* question = ScreenDriver::waitForDialog(QStringLiteral("Inventory States"));
    ASSERT_TRUE(question);
    ScreenDriver::button(question, QStringLiteral("Yes"))->click();
    (void)QTest::qWaitFor([&] {
        settle();
        // Only the addresses are compared. The page may already be deleted here, so it must not be
        // dereferenced after the save.
        return nav::Navigator::instance().currentPage() != page;
    });
    EXPECT_NE(nav::Navigator::instance().currentPage(), page)
        << "the saved screen goes back to the page it was opened from";
    // The document from SetUp is of the internal type and does not match this filter, so the
    // single row found is the one just saved.
    const auto docs = store.run([](sql::Connection& c) { return c.select<inventory_doc_info>("type = 1", {}); });
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].extras, QStringLiteral(R"({"vehicle_no":"MH12AB"})"));
}

// The colour most of `widget` is drawn in: a chip's face, its words being few.
QRgb faceOf(QWidget* widget)
{
    // Reads the widget as it is painted, so style sheet and theme count. The widget must not be
    // null.
    const QImage image = widget->grab().toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // Starts from a colour with a count of zero unless it occurs in the picture, so the first
    // colour met replaces it. Lookups with value() add no entries while the map is being walked.
    QRgb face = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(face))
            face = it.key();
    return face;
}

// The row of the list line whose first words are `words`, -1 when none.
int rowOf(QListWidget* list, const QString& words)
{
    // A list line may have no widget set, which gives an empty list of labels here and is passed
    // over. The words must match in full, so "Tray" does not find "Tray 2".
    for (int row = 0; row < list->count(); ++row) {
        QWidget* line = list->itemWidget(list->item(row));
        const QList<QLabel*> labels = line ? line->findChildren<QLabel*>() : QList<QLabel*>();
        if (!labels.isEmpty() && labels.first()->text() == words)
            return row;
    }
    return -1;
}

// The figure's chip at the end of that line; null when none.
QLabel* chipOf(QListWidget* list, const QString& words)
{
    // rowOf() gives a row only if its line has a widget, so the widget needs no second check here.
    const int row = rowOf(list, words);
    return row < 0 ? nullptr : list->itemWidget(list->item(row))->findChild<QLabel*>(QStringLiteral("StockChip"));
}

// The Dispatch's manual entry shows each figure in a chip at the end of its line, in the theme's
// colours: light grey with stock to give, the red accent below 1 (a lid not yet made); the
// batches of a product show theirs the same way.
TEST_F(StageMoveScreenTest, TheManualEntryShowsEachFigureInAChipRedBelowOne)
{
    // Set up before the screen opens and kept to the end of the test, so the chips are painted in
    // the theme's colours throughout.
    const ThemedApp theme;
    // The lid is a product without stock rows, which gives the figure 0 for the red chip.
    store.run([](sql::Connection& c) {
        c.insert(product_info{"lid", "Lid", "S_002", std::nullopt, true, enumIndex(ProductType::sales), 1,
                              enumIndex(UnitCategory::individualUnits), 1, inMarch(1), std::nullopt, std::nullopt});
    });
    choose(QStringLiteral("Inventory Entry"), QStringLiteral("Challan Dispatch(Outward)"));
    auto* page = qobject_cast<InventoryStatesView*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(page);
    UserInput::click(page->findChild<QWidget*>(QStringLiteral("manualProductEntry")));
    QDialog* dialog = ScreenDriver::waitForDialog(QStringLiteral("Select Product"));
    ASSERT_TRUE(dialog);
    auto* products = dialog->findChild<QListWidget*>(QStringLiteral("productList"));
    ASSERT_TRUE(products);
    settle();
    QLabel* tray = chipOf(products, QStringLiteral("Tray"));
    QLabel* lid = chipOf(products, QStringLiteral("Lid"));
    ASSERT_TRUE(tray && lid);
    // T-1 has three pieces, but the one at Moulding cannot be dispatched, so the figure is 2 and
    // not 3.
    EXPECT_EQ(tray->text(), QStringLiteral("2"));
    EXPECT_EQ(lid->text(), QStringLiteral("0"));
    const QColor grey = QColor(faceOf(tray));
    // Grey means equal parts of red, green and blue; the bounds keep out white and dark tones
    // without fixing the exact shade.
    EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue() && grey.red() < 250 && grey.red() > 180)
        << grey.name().toStdString();
    const QColor red = QColor(faceOf(lid));
    EXPECT_TRUE(red.red() > 180 && red.green() < 80 && red.blue() < 80) << red.name().toStdString();
    EXPECT_TRUE(saveScreenshot(*dialog, QStringLiteral("manual_entry_chips")));

    // visualItemRect() is in the coordinates of the viewport, so the click has to go to the
    // viewport and not to the list.
    UserInput::click(products->viewport(),
                     products->visualItemRect(products->item(rowOf(products, QStringLiteral("Tray")))).center());
    ASSERT_TRUE(ScreenDriver::waitForDialog(QStringLiteral("Select Batch")));
    // The batch list is looked up inside the dialog that was opened for the products, not in a
    // second one.
    auto* batches = dialog->findChild<QListWidget*>(QStringLiteral("batchList"));
    // The batches are read from the store after the product is clicked, so the line is waited for
    // before its chip is used.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return chipOf(batches, QStringLiteral("T-1")) != nullptr;
    }));
    EXPECT_EQ(chipOf(batches, QStringLiteral("T-1"))->text(), QStringLiteral("2"));
    EXPECT_EQ(faceOf(chipOf(batches, QStringLiteral("T-1"))), grey.rgb());
}

// Goes through the picker with the keyboard alone: Space opens it, typing filters, Down and Return
// choose. What matters at the end is the client held by the controller, not just the name in the
// field.
TEST_F(StageMoveScreenTest, TheDispatchCustomerIsPickedByKeyboardFromTheSharedPicker)
{
    store.run([](sql::Connection& c) {
        // This client has both a city and a GSTIN, so the test can tell which of the two the
        // picker shows under the name.
        client_info asha{"k1", "Asha Homes", enumIndex(ClientType::customer), 0};
        asha.city = QStringLiteral("Pune");
        asha.gstin = QStringLiteral("27ABCDE1234F1Z5");
        c.insert(asha);
        c.insert(client_info{"k2", "Bolt Traders", enumIndex(ClientType::customer), 0});
        // A supplier, stored so that the count of two below proves the filter by client type.
        c.insert(client_info{"k3", "Shah Timber", enumIndex(ClientType::supplier), 0});
    });
    choose(QStringLiteral("Inventory Entry"), QStringLiteral("Challan Dispatch(Outward)"));
    auto* page = qobject_cast<InventoryStatesView*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(page);
    settle();
    SelectCustomer* field = page->customerField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Select Customer"));
    // The field is filled by choosing, not by typing, which is why Space can serve to open the
    // picker.
    EXPECT_TRUE(field->isReadOnly());

    PickListDialog* picker = nullptr;
    // The signal hands over the picker itself. With the page as context, the connection ends when
    // the page is destroyed.
    QObject::connect(field, &ClientPickerField::pickerShown, page, [&](PickListDialog* shown) { picker = shown; });
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return picker != nullptr;
    }));
    // The focus widget belongs to the active window, so the picker is made active before keys are
    // sent to whatever has the focus.
    QApplication::setActiveWindow(picker);
    EXPECT_EQ(picker->title(), QStringLiteral("Select Customer"));
    EXPECT_EQ(picker->search()->placeholderText(), QStringLiteral("Search Client"));
    ASSERT_TRUE(picker->createButton());
    EXPECT_EQ(picker->createButton()->text(), QStringLiteral("Add New customer")) << "the owner may create";
    ASSERT_EQ(picker->list()->count(), 2) << "customers only";
    EXPECT_TRUE(picker->list()->item(0)->text().contains(QStringLiteral("27ABCDE1234F1Z5")))
        << "the GSTIN under the name, not the city";
    EXPECT_FALSE(picker->list()->item(0)->text().contains(QStringLiteral("Pune")));

    // Blanks at both ends and a small first letter must still find "Bolt Traders".
    QTest::keyClicks(picker->search(), QStringLiteral("  bolt "));
    ASSERT_EQ(picker->list()->count(), 1) << "the search text is trimmed";
    // Down moves from the search field into the list, so Return is sent to the widget that has the
    // focus by then.
    QTest::keyClick(picker->search(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Select Customer")));
    EXPECT_EQ(field->text(), QStringLiteral("Bolt Traders"));
    ASSERT_TRUE(page->controller()->client);
    EXPECT_EQ(page->controller()->client->id, QStringLiteral("k2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != field; }))
        << "the focus moves on from the field";
}

// Two quick clicks on the customer field while the store is busy open one picker.
TEST_F(StageMoveScreenTest, ACustomerFieldClickedTwiceOpensOnePicker)
{
    // A customer gives the picker something to read from the store, and it is during this read
    // that the second click comes.
    store.run([](sql::Connection& c) {
        c.insert(client_info{"k1", "Asha Homes", enumIndex(ClientType::customer), 0});
    });
    choose(QStringLiteral("Inventory Entry"), QStringLiteral("Challan Dispatch(Outward)"));
    auto* page = qobject_cast<InventoryStatesView*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(page);
    settle();
    int shown = 0;
    QObject::connect(page->customerField(), &ClientPickerField::pickerShown, page, [&] { ++shown; });
    {
        // The worker is held for this block only. Both clicks are made before the first can be
        // answered, and the answers come once the block has ended.
        UserInput::HeldWorker held;
        UserInput::clickTwice(page->customerField());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return shown > 0;
    }));
    // The wait above ends with the first picker. This pause gives a second one time to appear,
    // without which the count would be read too early.
    UserInput::settle(std::chrono::milliseconds(100));
    settle();
    EXPECT_EQ(shown, 1);
}

// A double click on a batch is one choice: its tick rebuilds the list under the pointer, and the
// double click's second press does not untick it. A later click does.
TEST_F(StageMoveScreenTest, ADoubleClickedMaterialBatchStaysChosen)
{
    // A screen that failed to open passes through as null and is caught by the one check below.
    BomBatchSelect* cell = scanStagedTrayForItsMaterial(openMouldingWithStagedTray());
    ASSERT_TRUE(cell);
    UserInput::click(cell);
    QDialog* select = ScreenDriver::waitForDialog(QStringLiteral("Select Batch"), 5000);
    ASSERT_TRUE(select);
    settle();
    auto* list = select->findChild<QListWidget*>(QStringLiteral("BatchList"));
    ASSERT_TRUE(list);
    ASSERT_GT(list->count(), 0);
    // The text of a line has several parts divided by line breaks, and the first part is the batch
    // number that the chip shows.
    const QString batch = list->item(0)->text().section(QLatin1Char('\n'), 0, 0);

    UserInput::doubleClickRow(list, 0);
    settle();
    // The line is fetched from the list again because the tick has rebuilt it; a pointer kept from
    // before would be stale.
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(cell->chipTexts(), QStringList{batch});
    // A separate single click, which shows that the batch can still be unticked and that ignoring
    // the second press was not a lock.
    UserInput::click(list->viewport(), list->visualItemRect(list->item(0)).center());
    settle();
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(cell->chipTexts(), QStringList());
}

// Takes two batches for one material and follows them from the dialog to the chips of the cell and
// on to the row of the move screen. The order of choosing must survive the whole way.
TEST_F(StageMoveScreenTest, AStagedPieceTakesItsMaterialThroughTheBatchSelectionCellByKeyboard)
{
    InventoryStatesView* page = openMouldingWithStagedTray();
    ASSERT_TRUE(page);
    BomBatchSelect* cell = scanStagedTrayForItsMaterial(page);
    ASSERT_TRUE(cell);
    auto* bom = qobject_cast<QDialog*>(cell->window());
    ASSERT_TRUE(bom);
    // With nothing chosen the cell shows its prompt; later its choice is read from the chips.
    EXPECT_EQ(cell->text(), QStringLiteral("Select Batch"));
    cell->setFocus();

    QTest::keyClick(cell, Qt::Key_Space);
    QDialog* select = ScreenDriver::waitForDialog(QStringLiteral("Select Batch"), 5000);
    ASSERT_TRUE(select);
    settle();
    // The typing below goes to the focus widget, so the dialog is made active and the focus is
    // awaited inside it. Otherwise the search text could land in the window behind.
    QApplication::setActiveWindow(select);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == select; }));
    ScreenDriver::type(QStringLiteral(" r-1 ")); // the search, trimmed, case ignored
    ScreenDriver::press(Qt::Key_Down);
    ScreenDriver::press(Qt::Key_Return);
    settle();
    ASSERT_TRUE(select->findChild<QLabel*>(QStringLiteral("Selected")));
    // R-1 has two pieces of 3.0, together 6.00. The tray needs 2.0, so the requirement is met.
    EXPECT_EQ(select->findChild<QLabel*>(QStringLiteral("Selected"))->text(), QStringLiteral("Selected qty: 6.00"));
    EXPECT_EQ(select->findChild<QLabel*>(QStringLiteral("Remaining"))->text(), QStringLiteral("Requirement met"));
    // Escape closes the selection but does not undo it: the tick has already reached the cell, as
    // its chip shows.
    ScreenDriver::press(Qt::Key_Escape);
    settle();
    EXPECT_EQ(cell->chipTexts(), QStringList{QStringLiteral("R-1")});

    // A click on the chip opens the dialog again; a second batch gets the next chip.
    auto* chip = cell->findChild<QLabel*>(QStringLiteral("Chip"));
    ASSERT_TRUE(chip);
    UserInput::click(chip);
    // The pointer is set anew because reopening may give another dialog than the one closed with
    // Escape.
    select = ScreenDriver::waitForDialog(QStringLiteral("Select Batch"), 5000);
    ASSERT_TRUE(select);
    settle();
    QApplication::setActiveWindow(select);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == select; }));
    ScreenDriver::type(QStringLiteral("G-7"));
    ScreenDriver::press(Qt::Key_Down);
    ScreenDriver::press(Qt::Key_Return);
    ScreenDriver::press(Qt::Key_Escape);
    settle();
    EXPECT_EQ(cell->chipTexts(), (QStringList{QStringLiteral("R-1"), QStringLiteral("G-7")}));
    saveScreenshot(*bom, QStringLiteral("stage_move_bill_of_material"));
    QTest::mouseClick(ScreenDriver::button(bom, QStringLiteral("Save")), Qt::LeftButton);
    // The scanned piece becomes a row only after its bill of material is saved, so the row is what
    // is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return page->table()->rowCount() == 1;
    }));
    const std::optional<QList<BillOfMaterialItemForUI>>& chosen = page->controller()->rows.at(0).billOfMaterials;
    // One entry for the one material, with both batches inside it, not one entry for each batch.
    ASSERT_TRUE(chosen && chosen->size() == 1);
    EXPECT_EQ(chosen->at(0).selectedBatchNos, (QStringList{QStringLiteral("R-1"), QStringLiteral("G-7")}));
}

// The screen closed while a scanned piece's material loads: no Bill of Material dialog comes up
// over the page it went back to.
TEST_F(StageMoveScreenTest, AScreenClosedWhileThePieceLoadsAsksForNoMaterial)
{
    InventoryStatesView* page = openMouldingWithStagedTray();
    ASSERT_TRUE(page);
    // Turns null when the screen is deleted, which is how the test tells that it is really gone.
    const QPointer<InventoryStatesView> screen = page;
    {
        // With the worker held, the scan has asked for its material and cannot be answered before
        // back() closes the screen. Released earlier, the answer could come first and the test
        // would show nothing.
        UserInput::HeldWorker held;
        UserInput::type(QStringLiteral("S-9-1"));
        UserInput::key(Qt::Key_Return);
        nav::Navigator::instance().back();
        UserInput::settle();
    }
    // The expected outcome is that no dialog appears, for which there is no event to wait for.
    // Repeated rounds give a late answer time to arrive.
    for (int i = 0; i < 10; ++i) {
        settle();
        UserInput::settle();
    }
    EXPECT_FALSE(screen);
    EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Bill of Material")));
}

// A scanned code answered after its screen has closed says nothing over the page it went back
// to; on a screen still open the same answer is said.
TEST_F(StageMoveScreenTest, ACodeAnsweredAfterItsScreenClosedSaysNothingOverThePageBeneath)
{
    rx::Rx<std::optional<QString>>& said = AppBarController::shared()->toastMsg;
    // The second pass keeps the first one honest: it shows that this answer does give a message
    // while the screen is open, so silence in the first pass comes from the closing.
    for (const bool closedFirst : {true, false}) {
        SCOPED_TRACE(closedFirst ? "closed before the answer" : "open");
        InventoryStatesView* page = openMoulding();
        ASSERT_TRUE(page);
        // Cleared in both passes, so a message left from opening the screen or from the pass
        // before is not taken for the answer.
        said.set(std::nullopt);
        {
            UserInput::HeldWorker held;
            // No batch Z-404 is in the store, so the answer is that the batch was not found.
            UserInput::type(QStringLiteral("Z-404-1"));
            UserInput::key(Qt::Key_Return);
            if (closedFirst)
                nav::Navigator::instance().back();
            UserInput::settle();
        }
        for (int i = 0; i < 10; ++i) {
            settle();
            UserInput::settle();
        }
        // The message is expected in the open pass and not in the closed one, so both passes share
        // this line.
        EXPECT_EQ(said() == StageMoveTexts::batchNotFound, !closedFirst) << said().value_or("none").toStdString();
        // In the closed pass the screen has already been left. Going back a second time there
        // would leave the page beneath.
        if (!closedFirst)
            nav::Navigator::instance().back();
        settle();
    }
}

// Presses Update twice on the same rows: first with too many rows waiting for upload, where the
// screen must stay and write nothing, then with none waiting, where the move goes through.
TEST_F(StageMoveScreenTest, ABatchUpdateWaitsForTheUploadAtTheLimitThenMovesThePieceAndCloses)
{
    // A backlog of 26 status rows of another batch waiting for upload.
    store.run([](sql::Connection& c) {
        // The backlog belongs to another batch, so the rows of T-1 checked below are not mixed
        // with it.
        c.insert(inventory_info{"x1", "X-1", 0, "tray", "doc-t"});
        for (int i = 0; i < 26; ++i)
            c.insert(inventory_status_info{QString("x1-%1").arg(i), "[4]", 0, "[1.0]", 0, "", inMarch(2).addSecs(i), 1,
                                           "x1", "x1-0"});
    });
    InventoryBatchUpdate* page = batchUpdateOfAllOfT1();
    ASSERT_TRUE(page);
    // Row 2 is T-1-3, the piece still at Moulding; the other two are at Finished Goods already.
    QComboBox* third = page->newStatus(2);
    ASSERT_TRUE(third);
    third->setFocus();
    UserInput::key(Qt::Key_Down, third); // from Moulding on to Finished Goods
    settle();
    ASSERT_EQ(page->table()->text(2, 4), QStringLiteral("Finished Goods"));
    saveScreenshot(window, QStringLiteral("batch_update_rows"));

    page->updateButton()->click();
    QDialog* limit = ScreenDriver::waitForDialog(QStringLiteral("Maximum Unsynced Items Reached"), 5000);
    ASSERT_TRUE(limit);
    // "Later" puts the update off: the screen stays with its three rows and the store is
    // unchanged, as the checks below show.
    ScreenDriver::button(limit, QStringLiteral("Later"))->click();
    settle();
    EXPECT_EQ(nav::Navigator::instance().currentPage(), page);
    EXPECT_EQ(page->table()->rowCount(), 3);
    // Reads the newest status row of T-1 afresh at each call, so the same check serves before and
    // after the move.
    const auto latest = [&] {
        return store.run([](sql::Connection& c) {
            return c.select<inventory_status_info>("inventory_id = 't1' ORDER BY date DESC").value(0);
        });
    };
    // Still the row from SetUp, so the first press has written no move.
    EXPECT_EQ(latest().id, "t1-0");

    // What a sync leaves: the waiting rows are uploaded.
    store.run([](sql::Connection& c) { c.execute("UPDATE inventory_status_info SET action = 0"); });
    page->updateButton()->click();
    (void)QTest::qWaitFor([&] {
        settle();
        return nav::Navigator::instance().currentPage() != page;
    });
    EXPECT_NE(nav::Navigator::instance().currentPage(), page);
    EXPECT_TRUE(qobject_cast<QWidget*>(nav::Navigator::instance().currentPage()))
        << "back on the page it was opened from";
    // Just the third piece has changed, from 3 to 4. The new row carries the stages of the whole
    // batch, not of the moved piece alone.
    EXPECT_EQ(latest().statesMap, "[4,4,4]");
}

// An impatient user: Save and Yes, then Save and Yes again while the first write still waits for
// the worker (held, as during a sync). One document is written, one status row per piece.
TEST_F(StageMoveScreenTest, ASaveRepeatedWhileTheFirstWritesWritesOneDocument)
{
    choose(QStringLiteral("Inventory Entry"), QStringLiteral("Challan Dispatch(Outward)"));
    auto* page = qobject_cast<InventoryStatesView*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(page);
    // Typing goes to the focus widget, so a code typed before the scanner field has the focus
    // would be lost.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page->scanner(); }));
    ScreenDriver::type(QStringLiteral("T-1-1"));
    ScreenDriver::press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return !page->controller()->codes.busy() && page->table()->rowCount() == 1;
    }));
    {
        UserInput::HeldWorker held;
        for (int press = 0; press < 2; ++press) {
            ScreenDriver::click(page->saveButton());
            // The question is looked for and not insisted on, because the second press meets a
            // disabled button and may bring up none.
            if (QDialog* question = ScreenDriver::dialog(QStringLiteral("Inventory States")))
                ScreenDriver::click(ScreenDriver::button(question, QStringLiteral("Yes")));
        }
        EXPECT_FALSE(page->saveButton()->isEnabled()) << "the button shows the save as busy";
    }
    // The worker is free again here, so the first save can finish and close the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return nav::Navigator::instance().currentPage() != page;
    }));
    const auto count = [&](const char* sql) {
        return store.run([&](sql::Connection& c) { return c.queryValue(QString::fromLatin1(sql)).toInt(); });
    };
    EXPECT_EQ(count("SELECT count(*) FROM inventory_doc_info WHERE type = 1"), 1);
    // One row comes from SetUp and one from the save of T-1-1. A save done twice would make it
    // three.
    EXPECT_EQ(count("SELECT count(*) FROM inventory_status_info WHERE inventory_id = 't1'"), 2);
}

// A save that answers late closes its own screen, not the dialog the user opened meanwhile.
TEST_F(StageMoveScreenTest, ASaveAnsweredLateClosesItsScreenAndLeavesADialogOpenedMeanwhile)
{
    // The Add Customer entry of the drawer needs an opener that SetUp does not install.
    ClientsOpeners::installOpeners();
    choose(QStringLiteral("Inventory Entry"), QStringLiteral("Challan Dispatch(Outward)"));
    // The screen is deleted when its save is answered, and the wait below ends when this pointer
    // turns null.
    const QPointer<InventoryStatesView> page = qobject_cast<InventoryStatesView*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == page->scanner(); }));
    ScreenDriver::type(QStringLiteral("T-1-1"));
    ScreenDriver::press(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return !page->controller()->codes.busy() && page->table()->rowCount() == 1;
    }));
    QPointer<QDialog> customer;
    {
        // The save is confirmed while the worker is held, so its answer is still due when the
        // customer dialog opens on top.
        UserInput::HeldWorker held;
        ScreenDriver::click(page->saveButton());
        QDialog* question = ScreenDriver::dialog(QStringLiteral("Inventory States"));
        ASSERT_TRUE(question);
        ScreenDriver::click(ScreenDriver::button(question, QStringLiteral("Yes")));
        // Called directly because choose() would also settle the store, whose worker is held in
        // this block.
        AppScreen::chooseInDrawer(QStringLiteral("Master Entry"), QStringLiteral("Add Customer"));
        customer = ScreenDriver::waitForDialog(QStringLiteral("Add Customer"));
        ASSERT_TRUE(customer);
        // The typed name shows later that the dialog is the same one with its input kept, not one
        // opened anew.
        UserInput::type(QStringLiteral("Kiran Mills"), customer->findChild<QLineEdit*>());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return !page;
    })) << "the saved screen closes";
    ASSERT_TRUE(customer);
    EXPECT_TRUE(customer->isVisible());
    EXPECT_EQ(customer->findChild<QLineEdit*>()->text(), QStringLiteral("Kiran Mills"));
    // TearDown clears the two stage move openers but not this one.
    nav::Opener<ClientEditorRequest>::install({});
}

TEST_F(StageMoveScreenTest, AnUpdatePressedTwiceWhileTheWorkerIsBusyMovesOnce)
{
    InventoryBatchUpdate* page = batchUpdateOfAllOfT1();
    ASSERT_TRUE(page);
    // Without a changed stage there would be nothing to move, so the third piece is set from 3 to
    // 4 before the clicks.
    UserInput::key(Qt::Key_Down, page->newStatus(2)); // from Moulding on to Finished Goods
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return page->table()->text(2, 4) == QStringLiteral("Finished Goods");
        },
        20000));
    {
        UserInput::HeldWorker held;
        // Both clicks fall before the first write is answered, so the second has to be turned away
        // by the screen and not by the finished move.
        UserInput::clickTwice(page->updateButton());
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            settle();
            return nav::Navigator::instance().currentPage() != page;
        },
        20000));
    const auto statuses = store.run(
        [](sql::Connection& c) { return c.select<inventory_status_info>("inventory_id = 't1' ORDER BY date", {}); });
    // The row from SetUp and the one from the move; a second move would add a third.
    EXPECT_EQ(statuses.size(), 2) << "one move, not two";
}

// Two quick taps on an entry whose check reads the store open its screen once.
TEST_F(StageMoveScreenTest, ADrawerEntryTappedTwiceOpensOneScreen)
{
    int opened = 0;
    // Takes the place of the opener from SetUp and counts the requests, so no screen is built.
    // TearDown empties it afterwards.
    nav::Opener<StageMoveRequest>::install([&](const StageMoveRequest&, nav::Placement) { ++opened; });
    auto* drawerPage = qobject_cast<QWidget*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(drawerPage);
    // Goes down from the drawer to the group to the entry, so an entry of the same name in another
    // group would not be found.
    auto* entry = drawerPage->findChild<HKNavigationDrawer*>()
                      ->findChild<HKDrawerItems*>(QStringLiteral("Inventory Entry"))
                      ->findChild<HKDrawerSubItems*>(QStringLiteral("Challan Dispatch(Outward)"));
    ASSERT_TRUE(entry);
    {
        // Both taps happen before the check of the first can read the store, which is the moment a
        // second opening could slip through.
        UserInput::HeldWorker held;
        entry->click();
        entry->click();
    }
    settle();
    EXPECT_EQ(opened, 1);
}

// Without its department the screen closes with its message and asks nothing over the page
// beneath (a kept Dispatch entry would otherwise be offered there).
TEST_F(StageMoveScreenTest, AScreenWhoseDepartmentIsMissingClosesWithoutAsking)
{
    // A dispatch entry left unsaved, the kind a Dispatch screen offers to restore. Without it the
    // check for the question below would prove nothing.
    DispatchPref kept;
    kept.date = inMarch(3);
    kept.batches = {QStringLiteral("T-1-1")};
    await(PreferenceDB::instance().putString(Preferences::unsavedDispatchBatch, kept.toJsonString()));
    // Replaces the list from SetUp with one that has Moulding alone, so the Dispatch stage is no
    // longer found.
    await(PreferenceDB::instance().putString(Preferences::saleStages,
                                             QStringLiteral(R"([{"stage":3,"name":"Moulding"}])")));
    QWidget* before = qobject_cast<QWidget*>(nav::Navigator::instance().currentPage());
    // Opened by request and not through the drawer, so the screen itself has to deal with the
    // stage it cannot find.
    Screens::open(StageMoveRequest{StageType::sales, Stages::saleDispatch, {Stages::saleFG}});
    settle();
    UserInput::settle();
    // The page from before is current again, so the screen has closed by itself.
    EXPECT_EQ(qobject_cast<QWidget*>(nav::Navigator::instance().currentPage()), before);
    EXPECT_FALSE(ScreenDriver::dialog(InventoryStatesController::restoreTitle));
}

} // namespace

// Scanned rows are not thrown away by one key: Escape, Close or a drawer entry ask first, and
// only Yes leaves. A drawer entry takes the screen's place over the home page, so that the
// update, once saved, returns there and not to an older move screen left beneath.
TEST_F(StageMoveScreenTest, LeavingScannedRowsAsksFirstAndASaveReturnsToTheHomePage)
{
    auto& navigator = nav::Navigator::instance();
    QObject* home = navigator.currentPage();
    InventoryStatesView* moulding = openMoulding();
    ASSERT_TRUE(moulding);
    // Depth counts the pages on the stack: home and the move screen make two. After the next
    // drawer entry it must still be two, with the old screen replaced and not covered.
    EXPECT_EQ(navigator.depth(), 2) << "the home page stays beneath";
    InventoryBatchUpdate* page = batchUpdateOfAllOfT1();
    ASSERT_TRUE(page) << "an empty move screen is left without a question";
    EXPECT_EQ(navigator.depth(), 2) << "the drawer entry took the move screen's place";

    // Answers the question about unsaved rows and reports whether it came up at all. It returns
    // false in place of asserting, so the caller's ASSERT names the failing place.
    const auto answer = [&](const char* choice) {
        QDialog* question = ScreenDriver::waitForDialog(QStringLiteral("Unsaved Rows"), 5000);
        if (!question)
            return false;
        ScreenDriver::click(ScreenDriver::button(question, QString::fromLatin1(choice)));
        settle();
        return true;
    };
    // Two ways of leaving that must both ask: the Escape key and another drawer entry.
    const std::function<void()> leaves[] = {
        [&] { UserInput::key(Qt::Key_Escape, page->scanner()); },
        [&] { choose(QStringLiteral("Manage Stock (Sale)"), QStringLiteral("Moulding")); },
    };
    for (const auto& leave : leaves) {
        // Closing a question can leave the window inactive, so it is made active again before the
        // next key is sent.
        QApplication::setActiveWindow(&window);
        leave();
        ASSERT_TRUE(answer("No"));
        // "No" keeps the same page, not a new one of the same kind, and its three rows with it.
        EXPECT_EQ(navigator.currentPage(), page);
        EXPECT_EQ(page->table()->rowCount(), 3);
    }

    // The update saved: back on the home page, no move screen left anywhere on the stack.
    UserInput::key(Qt::Key_Down, page->newStatus(2)); // from Moulding on to Finished Goods
    settle();
    ScreenDriver::click(page->updateButton());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return navigator.currentPage() != page;
    }));
    // The saved screen leads straight to the home page. A depth of 1 shows that the Moulding
    // screen opened at the start is not left beneath.
    EXPECT_EQ(navigator.currentPage(), home);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_EQ(ScreenDriver::dialog(QStringLiteral("Unsaved Rows")), nullptr) << "a saved screen leaves unasked";

    // Yes leaves: Escape over a move screen with a scanned row returns home.
    QApplication::setActiveWindow(&window);
    moulding = openMoulding();
    ASSERT_TRUE(moulding);
    ScreenDriver::type(QStringLiteral("T-1-1"));
    ScreenDriver::press(Qt::Key_Return);
    // Escape asks its question because of scanned rows, so the row has to be in the table before
    // the key is pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        settle();
        return !moulding->controller()->codes.busy() && moulding->table()->rowCount() == 1;
    }));
    UserInput::key(Qt::Key_Escape, moulding->scanner());
    ASSERT_TRUE(answer("Yes"));
    EXPECT_EQ(navigator.currentPage(), home);
}
