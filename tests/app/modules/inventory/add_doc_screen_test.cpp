/*
 * Drives the add-document screen much as a user would, mostly by keyboard, then checks the widgets
 * and the rows left in the store. Each test enters through one of two helpers: openFromDrawer()
 * for a new document, or editFromDetails() for a stored one. Both wait for the screen's data and
 * for the focus to reach the date field, because the key presses that follow go to whatever has
 * the focus. Saving and dialogs finish in the event loop, so a test calls settle(), or polls with
 * it, before it reads a result. Key sequences depend on the focus order of the form: header
 * fields, product button, line cards, remarks.
 */
#include "app/database/models/preference_db.h"
#include "app/database/schema/tables.h"
#include "app/modules/inventory/controllers/add_doc_controller.h"
#include "app/modules/inventory/views/add_doc.h"
#include "app/modules/inventory/views/bom_batch_select.h"
#include "app/modules/inventory/views/select_client.h"
#include "app/modules/inventory/views/select_product.h"
#include "app/domain/app_routes.h"
#include "app/routes/screen_openers.h"
#include "app/domain/unit_of_measures.h"
#include "app/routes/app_window.h"
#include "app/widgets/hk_date_picker.h"
#include "app/widgets/hk_drawer_items.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "app/widgets/pick_list_dialog.h"
#include "app/widgets/screen_requests.h"
#include "app/widgets/screens.h"
#include "fixtures/app_screen.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/in_march.h"
#include "fixtures/material_store.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/user_input.h"
#include "platform/core/clock.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/opener.h"
#include "platform/state/registry.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

using ScreenDriver::press;
using ScreenDriver::type;

namespace {

// The add-document screen reached from the drawer of a signed-in owner, over a real store with
// two purchase materials, a sale product whose bill of material takes 2 kg of resin a piece, a
// supplier, a stored resin batch in stock and a default "Lot" text schema for both types.
class AddDocScreenTest : public ::testing::Test {
protected:
    // The data and the stage preferences are in place before the dashboard is shown, so no page is
    // built over a half-filled store. The openers are installed before the first page, since the
    // tests reach the screens by navigation.
    void SetUp() override
    {
        store.run([](sql::Connection& c) {
            MaterialStore::seed(c);
            // One schema row for each of the types 0 and 1, with ids lot0 and lot1. makeBatch()
            // looks for a field named "Lot" and fails without the schema of the product's type.
            for (int type : {0, 1})
                c.insert(batch_specification_schema_info{QString("lot%1").arg(type), "Lot", "[]", 1, 0, type, true});
        });
        // The stage numbers 3 and 15 stored here return in the statesMap strings the tests insert
        // and expect, such as "[3,3]" for made trays and "[15,15]" for received resin.
        await(PreferenceDB::instance().putString(Preferences::saleStages, R"([{"stage":3,"name":"Moulding"}])"));
        await(PreferenceDB::instance().putString(Preferences::purchaseStages, R"([{"stage":15,"name":"Store"}])"));
        installScreenOpeners();
        AppScreen::showDashboard(window);
        settle();
    }
    // Closes the pages and dialogs and lets their deferred deletions run while the window, clock
    // and store still exist. Members are destroyed after TearDown, so widgets left until then
    // could outlive what they use.
    void TearDown() override
    {
        AppScreen::closeAll();
        settle();
    }
    // Lets pending store work and the events it causes run out. A finished query can post events
    // whose handlers start another query, so one round is not enough and ten are made.
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            store.settle();
            QCoreApplication::processEvents();
            // processEvents() leaves deleteLater() objects alone here, so their deletion is sent
            // explicitly. Without it closed dialogs would linger as children and could still be
            // found.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // A window manager hands the activation back to the window when its dialog closes;
            // the offscreen platform does not.
            if (!QApplication::activeModalWidget() && !QApplication::activeWindow() && window.isVisible())
                QApplication::setActiveWindow(&window);
        }
    }
    // Clicks an entry under "Inventory Entry" and returns the screen it opens, or null when the
    // entry is missing or the page does not become an AddDoc within ten seconds. Callers therefore
    // assert the result before they use it.
    AddDoc* openFromDrawer(const QString& title)
    {
        auto* page = qobject_cast<QWidget*>(nav::Navigator::instance().currentPage());
        auto* items =
            page->findChild<HKNavigationDrawer*>()->findChild<HKDrawerItems*>(QStringLiteral("Inventory Entry"));
        auto* entry = items ? items->findChild<HKDrawerSubItems*>(title) : nullptr;
        if (!entry)
            return nullptr;
        entry->click();
        AddDoc* screen = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                settle();
                screen = qobject_cast<AddDoc*>(nav::Navigator::instance().currentPage());
                // The page can be current before its products are loaded, so a filled catalogue is
                // awaited too; the product picker would otherwise have nothing to find.
                return screen && !screen->controller()->catalogue.isEmpty();
            },
            10000);
        // The focus arrives later than the page. Tests that begin with Enter count on it being in
        // the date field, but a timeout is not reported here and shows up in the test's first
        // focus check.
        if (screen)
            (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == screen->dateField()->field(); }, 3000);
        return screen;
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // The dialog titled `title`, active, with `focus` (when given) holding the focus.
    QDialog* dialog(const QString& title)
    {
        QDialog* found = ScreenDriver::waitForDialog(title, 5000);
        // The offscreen platform does not activate a new dialog by itself, and key presses follow
        // the active window's focus. Returns null after five seconds without such a dialog.
        if (found)
            QApplication::setActiveWindow(found);
        settle();
        return found;
    }
    // Presses Tab until `target` has the focus (at most 20 times).
    bool tabTo(QWidget* target)
    {
        // The focus is checked before each press, so a target that already has it gets no Tab. The
        // limit ends the loop when the target is disabled or outside the tab order.
        for (int i = 0; i < 20 && focused() != target; ++i)
            press(Qt::Key_Tab);
        return focused() == target;
    }
    // Types `text` over the focused field's text.
    void retype(const QString& text)
    {
        // When the focused widget is not a line edit nothing is selected and the text simply goes
        // to it. An empty text only leaves the old one selected, so a caller that wants to clear
        // the field presses Backspace afterwards.
        if (auto* edit = qobject_cast<QLineEdit*>(focused()))
            edit->selectAll();
        type(text);
    }
    // Picks products by name in the open product picker, then leaves it with Escape.
    void pickProducts(const QStringList& names)
    {
        // The picker stays open between names, and retype() replaces the previous search each
        // time. A failed ASSERT here leaves only this helper, not the test, which is why callers
        // check the number of lines afterwards.
        QDialog* picker = dialog(QStringLiteral("Select Product"));
        ASSERT_TRUE(picker);
        for (const QString& name : names) {
            retype(name);
            press(Qt::Key_Return);
            settle();
        }
        press(Qt::Key_Escape);
        settle();
    }
    // The batch maker of the focused batch button: types `lot` into "Lot", then "Okay" by keyboard.
    void makeBatch(const QString& lot)
    {
        // The batch button must already have the focus, because this Enter is what opens its
        // dialog.
        press(Qt::Key_Return);
        QDialog* maker = dialog(QStringLiteral("Batch Specifications"));
        ASSERT_TRUE(maker);
        auto* field = maker->findChild<QLineEdit*>(QStringLiteral("Lot"));
        ASSERT_TRUE(field);
        ASSERT_TRUE(tabTo(field));
        type(lot);
        ASSERT_TRUE(tabTo(ScreenDriver::button(maker, QStringLiteral("Okay"))));
        press(Qt::Key_Return);
        settle();
        // The dialog has to be gone before the caller goes on, or its next keys would land in the
        // maker instead of the form.
        ASSERT_FALSE(ScreenDriver::dialog(QStringLiteral("Batch Specifications")));
    }
    // Answers the open "Document" question with Yes by keyboard (Yes has the focus).
    void confirm()
    {
        QDialog* question = dialog(QStringLiteral("Document"));
        ASSERT_TRUE(question);
        press(Qt::Key_Return);
        settle();
    }
    // The table name is pasted into the statement because SQL cannot bind an identifier as a
    // parameter. Pass literals only.
    int count(const char* table)
    {
        return store.run([&](sql::Connection& c) {
            return c.queryValue(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
        });
    }
    // Inward document IN-7 of the supplier, with one stored batch IN-B of two pieces of resin.
    void storeInwardDocument()
    {
        // The three rows hang together by id: the status names batch i1, which names document
        // doc-in. The two arrays of the status hold one entry for each piece, here two pieces of
        // 1.5.
        store.run([](sql::Connection& c) {
            c.insert(inventory_doc_info{"doc-in", inMarch(5), enumIndex(DocTypes::inward), "IN-7", "BILL-1", "PO-1",
                                        std::nullopt, R"({"vehicle_no":"MH01"})", 0, "sup"});
            c.insert(inventory_info{"i1", "IN-B", 0, "resin", "doc-in"});
            c.insert(inventory_status_info{"i1-0", "[15,15]", 2, "[1.5,1.5]", 0, "as received", inMarch(5), 0, "i1",
                                           "i1-0"});
        });
    }
    // The document's details dialog, as the document list opens it, left by its "Edit": the
    // add-document screen once it has filled in the document's number.
    AddDoc* editFromDetails(const QString& docId, const QString& dcNo)
    {
        Screens::open(DocumentDetailsRequest{docId});
        QDialog* details = dialog(QStringLiteral("Document Details"));
        QAbstractButton* edit = details ? ScreenDriver::button(details, QStringLiteral("Edit")) : nullptr;
        if (!edit)
            return nullptr;
        UserInput::click(edit);
        AddDoc* screen = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                settle();
                screen = qobject_cast<AddDoc*>(nav::Navigator::instance().currentPage());
                // The page is created before the stored document is read, so both its number and
                // its lines are awaited. Checking the number also tells this document's screen
                // from one still empty.
                return screen && screen->controller()->docNumber == dcNo && !screen->controller()->lines.isEmpty();
            },
            10000);
        if (screen)
            (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == screen->dateField()->field(); }, 3000);
        return screen;
    }
    // The text of the open question titled `title`.
    QString questionText(const QString& title)
    {
        // Returns an empty string when no such dialog is open or none of its labels starts with
        // "Do you want", so a comparison with the expected question fails plainly.
        QString text;
        if (QDialog* question = ScreenDriver::dialog(title))
            for (const QLabel* label : question->findChildren<QLabel*>())
                if (label->text().startsWith(QStringLiteral("Do you want")))
                    text = label->text();
        return text;
    }
    // Reads one row by primary id. An unknown id gives a default row through value(0), so the
    // field checks fail instead of the access.
    template <class Row>
    Row stored(const QString& id)
    {
        return store.run([&](sql::Connection& c) { return c.select<Row>("id = ?", {id}).value(0); });
    }

    // Declaration order matters: members are destroyed in reverse, so the window goes first and
    // the store last, after everything that may still read from it.
    EncryptedStore store;
    // Fixes the present at noon on 10 March 2024. The time picker test expects this noon, and the
    // stored March documents lie before it.
    Clock::Fixed clock{QDateTime(QDate(2024, 3, 10), QTime(12, 0))};
    SignedInUser user = SignedInUser::owner();
    AppWindow window;
};

// Follows the whole keyboard path of a goods receipt with two lines, one in kilograms and one
// switched to grams, then checks the document, batch and status rows.
TEST_F(AddDocScreenTest, AnInwardDocumentIsTypedByKeyboardAndStored)
{
    AddDoc* screen = openFromDrawer(QStringLiteral("Challan Entry(Inward)"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), QStringLiteral("New Inward"));
    press(Qt::Key_Return); // date stays: on to the supplier
    ASSERT_EQ(focused(), screen->supplierField());
    press(Qt::Key_Return);
    ASSERT_TRUE(dialog(QStringLiteral("Select Supplier")));
    type(QStringLiteral("sup"));
    press(Qt::Key_Return);
    settle();
    EXPECT_EQ(screen->supplierField()->text(), QStringLiteral("Supplier One"));
    ASSERT_EQ(focused(), screen->field(QStringLiteral("Doc Number")));
    // No document number has been saved yet in this fresh store, so the first proposal is DOC_001.
    // It is accepted with Enter and later used to find the document.
    EXPECT_EQ(screen->field(QStringLiteral("Doc Number"))->text(), QStringLiteral("DOC_001"));
    press(Qt::Key_Return);
    type(QStringLiteral("BILL-9"));
    press(Qt::Key_Return);
    type(QStringLiteral("PO-3"));
    press(Qt::Key_Return);
    type(QStringLiteral("mh12"));
    // The field turns letters to capitals while typing, so the stored extras are searched for MH12
    // below.
    EXPECT_EQ(screen->field(QStringLiteral("Vehicle Number"))->text(), QStringLiteral("MH12"));
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), screen->productButton());
    press(Qt::Key_Return);
    pickProducts({QStringLiteral("resin"), QStringLiteral("p_002")});
    ASSERT_EQ(screen->controller()->lines.size(), 2);

    // Each card: batch button, quantity, measure, unit.
    press(Qt::Key_Tab);
    makeBatch(QStringLiteral("RB-7"));
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), screen->field(QStringLiteral("Quantity 0")));
    // Two pieces of 1.5 each: the measure counts for one piece, not for the line, and is stored as
    // "[1.5,1.5]".
    retype(QStringLiteral("2"));
    press(Qt::Key_Return);
    retype(QStringLiteral("1.5"));
    press(Qt::Key_Return); // to the unit
    press(Qt::Key_Return); // on to the next card's batch button
    makeBatch(QStringLiteral("DB-7"));
    press(Qt::Key_Tab);
    press(Qt::Key_Return); // quantity 1 stays
    // With the unit changed to gram, 500 is stored as 500 / 1000 = 0.5. The status row holds
    // kilograms whatever unit was picked on the card.
    retype(QStringLiteral("500"));
    press(Qt::Key_Return);
    auto* unit = qobject_cast<QComboBox*>(focused());
    ASSERT_TRUE(unit);
    press(Qt::Key_Down); // kilogram to gram
    EXPECT_EQ(unit->currentText(), UnitConverter().getUnitName(enumIndex(UnitCategory::weight), 3));
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), screen->field(QStringLiteral("Remarks")));
    type(QStringLiteral("first lot"));
    saveScreenshot(window, QStringLiteral("add_doc_inward_1366"));
    // The window stays at the smaller size, so submitting and confirming are also exercised in the
    // narrow layout.
    window.resize(800, 600);
    settle();
    saveScreenshot(window, QStringLiteral("add_doc_inward_800"));
    press(Qt::Key_Return); // submits
    // Saving runs on after the question closes. Leaving the page is the sign that it has finished,
    // so the rows are read only after that wait.
    confirm();
    (void)QTest::qWaitFor(
        [&] {
            settle();
            return nav::Navigator::instance().currentPage() != screen;
        },
        10000);

    const auto docs = store.run([](sql::Connection& c) { return c.select<inventory_doc_info>("dc_no = 'DOC_001'"); });
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].invoiceNo, "BILL-9");
    EXPECT_EQ(docs[0].poNo, "PO-3");
    EXPECT_EQ(docs[0].clientId, "sup");
    EXPECT_EQ(docs[0].extras.value_or(QString()).contains("MH12"), true);
    // The ids are generated, so the batches are told apart by order: descending batch numbers put
    // RB-7 before DB-7.
    const auto batches = store.run([&](sql::Connection& c) {
        return c.select<inventory_info>("inventory_doc_id = ? ORDER BY batch_no DESC", {docs[0].id});
    });
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0].batchNo, "RB-7");
    EXPECT_EQ(batches[1].batchNo, "DB-7");
    const auto statusOf = [&](const QString& batchId) {
        return store.run([&](sql::Connection& c) {
            return c.select<inventory_status_info>("inventory_id = ?", {batchId}).value(0);
        });
    };
    EXPECT_EQ(statusOf(batches[0].id).unitValue, "[1.5,1.5]");
    EXPECT_EQ(statusOf(batches[1].id).unitValue, "[0.5]");
    // The remarks of the form are kept as the note of the status row, not in the document row.
    EXPECT_EQ(statusOf(batches[1].id).note, "first lot");
    EXPECT_EQ(count("batch_specification_info"), 2);
    // Saving a new document records its number as the last one used. The edit test below expects
    // this preference to stay unset.
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::lastDocNumber)), "DOC_001");
}

// Makes two trays from stored resin and follows the material through the requirement label, the
// batch selection and the rows that remain after saving.
TEST_F(AddDocScreenTest, ASingleProductionTakesMaterialBatchesAndOpensTheLabels)
{
    AddDoc* screen = openFromDrawer(QStringLiteral("New Batch"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), QStringLiteral("Create New Batch"));
    EXPECT_FALSE(screen->supplierField()->isVisible()) << "single mode shows the date alone";
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), screen->productButton());
    press(Qt::Key_Return);
    pickProducts({QStringLiteral("tray")});
    ASSERT_EQ(screen->controller()->lines.size(), 1);
    press(Qt::Key_Tab);
    makeBatch(QStringLiteral("T-1"));
    press(Qt::Key_Tab);
    // Typing the quantity updates the requirement at once: 2 pieces at 2 kg of resin a piece need
    // 4.0 kilograms.
    retype(QStringLiteral("2"));
    auto* need = screen->linesArea()->findChild<QLabel*>(QStringLiteral("ReqQty"));
    ASSERT_TRUE(need);
    EXPECT_EQ(need->text(), QStringLiteral("Req Qty: 4.0 Kilogram"));
    press(Qt::Key_Return);
    press(Qt::Key_Return); // measure 1 stays
    press(Qt::Key_Return); // unit stays: on to the material cell
    auto* cell = qobject_cast<BomBatchSelect*>(focused());
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text(), QStringLiteral("Select Batch"));
    press(Qt::Key_Return);
    QDialog* select = dialog(QStringLiteral("Select Batch"));
    ASSERT_TRUE(select);
    press(Qt::Key_Down); // from the search to the first batch
    press(Qt::Key_Return);
    settle();
    // Selecting takes the whole batch of 9.00 although 4.0 are needed. Only the needed part is
    // used up when the document is saved.
    EXPECT_EQ(select->findChild<QLabel*>(QStringLiteral("Selected"))->text(), QStringLiteral("Selected qty: 9.00"));
    EXPECT_EQ(select->findChild<QLabel*>(QStringLiteral("Remaining"))->text(), QStringLiteral("Requirement met"));
    saveScreenshot(*select, QStringLiteral("add_doc_select_batch"));
    // Escape closes the selection but keeps what was chosen, as the chip with the batch number
    // shows.
    press(Qt::Key_Escape);
    settle();
    EXPECT_EQ(cell->chipTexts(), QStringList{QStringLiteral("R-1")});
    EXPECT_TRUE(cell->text().isEmpty()) << "the chip replaces the prompt";
    saveScreenshot(window, QStringLiteral("add_doc_new_batch_1366"));
    window.resize(800, 600);
    settle();
    saveScreenshot(window, QStringLiteral("add_doc_new_batch_800"));
    ASSERT_TRUE(tabTo(screen->field(QStringLiteral("Remarks"))));
    press(Qt::Key_Return);
    confirm();
    // A new production ends in the label dialog, so the test waits for that dialog rather than for
    // the page to change.
    QDialog* labels = dialog(QStringLiteral("Print Label"));
    ASSERT_TRUE(labels);
    bool prefilled = false;
    // The search covers every line edit of the dialog, so the test does not depend on which field
    // carries the batch number.
    for (QLineEdit* edit : labels->findChildren<QLineEdit*>())
        prefilled = prefilled || edit->text() == QStringLiteral("T-1");
    EXPECT_TRUE(prefilled);

    const auto resin = store.run(MaterialStore::resinRows);
    ASSERT_EQ(resin.size(), 2);
    // Of the 9.0 selected, 4.0 are used and 0.0 + 2.0 + 3.0 = 5.0 remain. The emptied piece has
    // state 17, the two with material left have 15.
    EXPECT_EQ(resin[1].statesMap, "[17,15,15]");
    EXPECT_EQ(resin[1].unitValue, "[0.0,2.0,3.0]");
    const auto made = store.run([](sql::Connection& c) { return c.select<inventory_info>("batch_no = 'T-1'"); });
    ASSERT_EQ(made.size(), 1);
    // Two trays give two entries, both in stage 3, the sale stage stored in SetUp.
    EXPECT_EQ(store.run([&](sql::Connection& c) {
        return c.select<inventory_status_info>("inventory_id = ?", {made[0].id}).value(0).statesMap;
    }),
              "[3,3]");
}

// The cell is built for the original date and must take over a later one, or it would offer
// material that was not in stock on the document's day.
TEST_F(AddDocScreenTest, TheMaterialCellFollowsALaterChangeOfTheDocumentDate)
{
    AddDoc* screen = openFromDrawer(QStringLiteral("New Batch"));
    ASSERT_TRUE(screen);
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), screen->productButton());
    press(Qt::Key_Return);
    pickProducts({QStringLiteral("tray")});
    ASSERT_EQ(screen->controller()->lines.size(), 1);
    auto* cell = screen->linesArea()->findChild<BomBatchSelect*>();
    ASSERT_TRUE(cell);
    ASSERT_FALSE(cell->choice().available().isEmpty());
    // A copy is kept so that the same batch can be asked about again after the date has changed.
    const BomBatchItem resin = cell->choice().available().first(); // brought in on 1 March
    EXPECT_TRUE(cell->choice().isSelectable(resin));

    // The document moved to the last day of February: the resin was not there yet.
    screen->field(QStringLiteral("Date"))->setFocus();
    screen->field(QStringLiteral("Date"))->selectAll();
    press(Qt::Key_Backspace);
    type(QStringLiteral("29022024"));
    settle();
    // 2024 is a leap year, so 29022024 is a valid date and the day just before the resin came in.
    // Checking it first shows that the refusal below comes from the date and not from a failed
    // entry.
    ASSERT_EQ(screen->controller()->date().date(), QDate(2024, 2, 29));
    EXPECT_EQ(cell->choice().documentDate(), screen->controller()->date());
    EXPECT_FALSE(cell->choice().isSelectable(resin));
}

// Too many rows waiting for upload block a save. The test checks that nothing is stored, that the
// form keeps its lines, and that the same form can be submitted once the rows are uploaded.
TEST_F(AddDocScreenTest, AtTheUnsyncedLimitTheDialogShowsAndTheFormStays)
{
    store.run([](sql::Connection& c) {
        // 26 waiting batches are added to the one already stored, which makes the 27 rows counted
        // after the refused save.
        for (int i = 0; i < 26; ++i)
            c.insert(inventory_info{QString("w%1").arg(i), QString("W-%1").arg(i), 1, "resin", "doc-r"});
    });
    AddDoc* screen = openFromDrawer(QStringLiteral("Challan Entry(Inward)"));
    ASSERT_TRUE(screen);
    screen->productButton()->setFocus();
    press(Qt::Key_Return);
    pickProducts({QStringLiteral("resin")});
    press(Qt::Key_Tab);
    makeBatch(QStringLiteral("RB-8"));
    screen->submitButton()->click();
    // This dialog comes in place of the "Document" question, so there is nothing to confirm yet.
    QDialog* limit = dialog(QStringLiteral("Maximum Unsynced Items Reached"));
    ASSERT_TRUE(limit);
    ScreenDriver::button(limit, QStringLiteral("Later"))->click();
    settle();
    EXPECT_EQ(count("inventory_info"), 27);
    ASSERT_EQ(screen->controller()->lines.size(), 1);
    // The typed batch has survived the refusal, so the second submit needs no new input.
    EXPECT_EQ(screen->controller()->lines[0].batchNo, QStringLiteral("RB-8"));

    // What a sync leaves: the waiting rows are uploaded.
    store.run([](sql::Connection& c) { c.execute("UPDATE inventory_info SET action = 0"); });
    screen->submitButton()->click();
    // Now the question appears and the save adds one batch, 27 + 1 = 28. No supplier was picked,
    // and the document is stored all the same.
    confirm();
    (void)QTest::qWaitFor(
        [&] {
            settle();
            return count("inventory_info") == 28;
        },
        10000);
    EXPECT_EQ(count("inventory_info"), 28);
}

// Spoils three fields in different ways. The date reports its error while it is typed; the number
// and the measure are checked after the submit.
TEST_F(AddDocScreenTest, TheFormsMessagesStandUnderTheFields)
{
    AddDoc* screen = openFromDrawer(QStringLiteral("Challan Entry(Inward)"));
    ASSERT_TRUE(screen);
    screen->productButton()->setFocus();
    press(Qt::Key_Return);
    pickProducts({QStringLiteral("resin")});
    screen->field(QStringLiteral("Doc Number"))->setFocus();
    // retype() with an empty text only selects the old number; the Backspace after it does the
    // clearing.
    retype(QString());
    press(Qt::Key_Backspace);
    screen->field(QStringLiteral("Measure 0"))->setFocus();
    retype(QStringLiteral("abc"));
    screen->field(QStringLiteral("Date"))->setFocus();
    screen->field(QStringLiteral("Date"))->selectAll();
    press(Qt::Key_Backspace);
    // The digits are complete but 31 February does not exist, so the date is refused as a whole.
    type(QStringLiteral("31022024"));
    EXPECT_EQ(screen->errorText(QStringLiteral("Date")), QStringLiteral("Please enter a valid date"));
    screen->submitButton()->click();
    settle();
    EXPECT_EQ(screen->errorText(QStringLiteral("Doc Number")), QStringLiteral("Please enter a challan number"));
    // Compared with the rule's own message, so a change of its wording does not break the test.
    EXPECT_EQ(screen->errorText(QStringLiteral("Measure 0")), DocProduct::measureRule.message);
    // A form with errors never gets as far as asking for confirmation.
    EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Document")));
}

// "Edit" in a document's details opens the editing page over them: they wait beneath it and come
// back over the page they were shown over when the user leaves the editing page by its Close, by
// a save or by Escape.
TEST_F(AddDocScreenTest, DocumentDetailsWaitBeneathTheirEditingPageAndComeBackWhenItCloses)
{
    storeInwardDocument();
    enum class Leave { close, save, escape };
    // All three passes use the same document. Each must therefore end with the details closed and
    // the starting page current, or the next would begin from a different state.
    for (const Leave leave : {Leave::close, Leave::save, Leave::escape}) {
        SCOPED_TRACE(int(leave));
        // Taken before the details open, since this is the page they must stand over again at the
        // end.
        QObject* beneath = nav::Navigator::instance().currentPage();
        AddDoc* screen = editFromDetails(QStringLiteral("doc-in"), QStringLiteral("IN-7"));
        ASSERT_TRUE(screen);
        EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Document Details"))) << "beneath the page";
        switch (leave) {
        case Leave::close:
            UserInput::click(ScreenDriver::button(screen, QStringLiteral("Close")));
            break;
        case Leave::save:
            // Saved without a change: the question still comes, and the number stays IN-7, which
            // the next pass waits for.
            UserInput::click(screen->submitButton());
            confirm();
            break;
        case Leave::escape:
            // The key goes to the field that has the focus, as it would for a user, so it has to
            // travel from there up to the page.
            UserInput::key(Qt::Key_Escape, screen->dateField()->field());
            break;
        }
        (void)QTest::qWaitFor(
            [&] {
                settle();
                return ScreenDriver::dialog(QStringLiteral("Document Details")) != nullptr;
            },
            5000);
        EXPECT_EQ(nav::Navigator::instance().currentPage(), beneath);
        QDialog* details = ScreenDriver::dialog(QStringLiteral("Document Details"));
        ASSERT_TRUE(details);
        // Being found is not enough: the details must be the active modal dialog again, or the
        // user could not operate them.
        EXPECT_EQ(QApplication::activeModalWidget(), details);
        UserInput::click(ScreenDriver::button(details, QStringLiteral("Close")));
        settle();
    }
}

// Editing a stored receipt changes its header and remarks, while its batches, quantities and
// measures are shown but locked.
TEST_F(AddDocScreenTest, TheHeaderOfAnInwardDocumentIsCorrectedWhileItsLinesStayAsStored)
{
    storeInwardDocument();
    AddDoc* screen = editFromDetails(QStringLiteral("doc-in"), QStringLiteral("IN-7"));
    ASSERT_TRUE(screen);
    // Editing uses the same page and title as a new inward document; the mode follows from the
    // type of the stored document.
    EXPECT_EQ(screen->title(), QStringLiteral("New Inward"));
    EXPECT_EQ(screen->controller()->mode(), GenerateDocMode::bulk);
    EXPECT_TRUE(screen->supplierField()->isVisible());
    EXPECT_EQ(screen->supplierField()->text(), QStringLiteral("Supplier One"));
    EXPECT_EQ(screen->field(QStringLiteral("Doc Number"))->text(), QStringLiteral("IN-7"));
    EXPECT_EQ(screen->field(QStringLiteral("Bill Number"))->text(), QStringLiteral("BILL-1"));
    EXPECT_EQ(screen->field(QStringLiteral("PO Number"))->text(), QStringLiteral("PO-1"));
    EXPECT_EQ(screen->field(QStringLiteral("Vehicle Number"))->text(), QStringLiteral("MH01"));
    EXPECT_EQ(screen->field(QStringLiteral("Remarks"))->text(), QStringLiteral("as received"));
    EXPECT_EQ(screen->field(QStringLiteral("Date"))->text(), QStringLiteral("05-03-2024"));

    // The stored line is shown for reference: nothing of it can be changed, nor another added.
    EXPECT_FALSE(screen->productButton()->isEnabled());
    auto* batch = screen->linesArea()->findChild<QPushButton*>(QStringLiteral("BatchButton"));
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->text(), QStringLiteral("IN-B"));
    EXPECT_FALSE(batch->isEnabled());
    // The line is rebuilt from the status row: two entries in the array give quantity 2, and their
    // common value 1.5 becomes the measure.
    EXPECT_EQ(screen->field(QStringLiteral("Quantity 0"))->text(), QStringLiteral("2"));
    EXPECT_FALSE(screen->field(QStringLiteral("Quantity 0"))->isEnabled());
    EXPECT_EQ(screen->field(QStringLiteral("Measure 0"))->text(), QStringLiteral("1.5"));
    EXPECT_FALSE(screen->field(QStringLiteral("Measure 0"))->isEnabled());
    auto* unit = screen->linesArea()->findChild<QComboBox*>(QStringLiteral("Unit"));
    ASSERT_TRUE(unit);
    EXPECT_FALSE(unit->isEnabled());
    saveScreenshot(window, QStringLiteral("add_doc_edit_inward_1366"));

    // By keyboard: the new numbers, then from the PO number on to the remarks, past the line.
    ASSERT_TRUE(tabTo(screen->field(QStringLiteral("Doc Number"))));
    retype(QStringLiteral("IN-8"));
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), screen->field(QStringLiteral("Bill Number")));
    retype(QStringLiteral("BILL-2"));
    press(Qt::Key_Return);
    press(Qt::Key_Return); // PO number stays
    press(Qt::Key_Return); // vehicle number stays: past the disabled product button and line
    ASSERT_EQ(focused(), screen->field(QStringLiteral("Remarks")));
    retype(QStringLiteral("recounted"));
    // The line's close icon stays, but a header edit leaves the stored batch as it is.
    screen->linesArea()->findChild<QToolButton*>(QStringLiteral("deleteRow"))->click();
    // Lets the click on the close icon take effect before the save, so the row counts at the end
    // would show a removed batch.
    settle();
    screen->field(QStringLiteral("Remarks"))->setFocus();
    press(Qt::Key_Return); // submits
    ASSERT_TRUE(dialog(QStringLiteral("Document")));
    // An edit asks about updating. The text is read before confirm(), which closes the question.
    EXPECT_EQ(questionText(QStringLiteral("Document")), QStringLiteral("Do you want to update this document?"));
    confirm();
    (void)QTest::qWaitFor(
        [&] {
            settle();
            return nav::Navigator::instance().currentPage() != screen;
        },
        10000);

    // Only the number and the bill were retyped; the other header fields must come back from the
    // form unchanged rather than empty.
    const auto document = stored<inventory_doc_info>(QStringLiteral("doc-in"));
    EXPECT_EQ(document.dcNo, "IN-8");
    EXPECT_EQ(document.invoiceNo, "BILL-2");
    EXPECT_EQ(document.poNo, "PO-1");
    EXPECT_EQ(document.clientId, "sup");
    EXPECT_EQ(document.extras.value_or(QString()).contains("MH01"), true);
    EXPECT_EQ(document.inventoryDate, inMarch(5));
    // The note is replaced in the same row i1-0 and no second status row is written, while states
    // and values keep their stored text.
    const auto status = stored<inventory_status_info>(QStringLiteral("i1-0"));
    EXPECT_EQ(status.note, "recounted");
    EXPECT_EQ(status.statesMap, "[15,15]");
    EXPECT_EQ(status.unitValue, "[1.5,1.5]");
    EXPECT_EQ(stored<inventory_info>(QStringLiteral("i1")).batchNo, "IN-B");
    // One batch from the seed and IN-B make two. The count shows that neither the click on the
    // close icon nor the save removed or added a row.
    EXPECT_EQ(count("inventory_info"), 2);
    EXPECT_EQ(count("inventory_status_info"), 2);
    // An edit keeps the proposal of the next new document.
    EXPECT_FALSE(await(PreferenceDB::instance().getString(Preferences::lastDocNumber)).has_value());
}

// A stored production opens in single mode with its supplier and number hidden and its line
// locked. A new date must reach both the document and its status row.
TEST_F(AddDocScreenTest, AProductionDocumentOpensForItsDateAndRemarksAlone)
{
    store.run([](sql::Connection& c) {
        // The internal type is what makes the page open in single mode; inward documents open in
        // bulk mode.
        c.insert(inventory_doc_info{"doc-t", inMarch(6), enumIndex(DocTypes::internal), "DOC_004", std::nullopt,
                                    std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
        c.insert(inventory_info{"t9", "T-9", 0, "tray", "doc-t"});
        c.insert(inventory_status_info{"t9-0", "[3,3,3]", 0, "[1.0,1.0,1.0]", 0, "", inMarch(6), 0, "t9", "t9-0"});
    });
    AddDoc* screen = editFromDetails(QStringLiteral("doc-t"), QStringLiteral("DOC_004"));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), QStringLiteral("Create New Batch"));
    EXPECT_EQ(screen->controller()->mode(), GenerateDocMode::single);
    EXPECT_FALSE(screen->supplierField()->isVisible());
    EXPECT_FALSE(screen->field(QStringLiteral("Doc Number"))->isVisible());
    EXPECT_FALSE(screen->productButton()->isEnabled());
    EXPECT_FALSE(screen->field(QStringLiteral("Quantity 0"))->isEnabled());
    saveScreenshot(window, QStringLiteral("add_doc_edit_batch_1366"));

    // The date by keyboard, a day earlier; Enter goes on to the material cell, which stays
    // usable, and Tab past it to the remarks.
    screen->field(QStringLiteral("Date"))->selectAll();
    press(Qt::Key_Backspace);
    type(QStringLiteral("04032024"));
    press(Qt::Key_Return);
    // The disabled product button and line fields are skipped, so Enter on the date lands directly
    // on the material cell.
    EXPECT_TRUE(qobject_cast<BomBatchSelect*>(focused()));
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), screen->field(QStringLiteral("Remarks")));
    type(QStringLiteral("second shift"));
    press(Qt::Key_Return);
    confirm();
    (void)QTest::qWaitFor(
        [&] {
            settle();
            return nav::Navigator::instance().currentPage() != screen;
        },
        10000);

    const auto document = stored<inventory_doc_info>(QStringLiteral("doc-t"));
    // The number is hidden in this mode but still has to be written back as it was stored.
    EXPECT_EQ(document.dcNo, "DOC_004");
    // 04032024 is read as day, month, year, so the document moves from 6 to 4 March.
    EXPECT_EQ(document.inventoryDate.date(), QDate(2024, 3, 4));
    const auto status = stored<inventory_status_info>(QStringLiteral("t9-0"));
    EXPECT_EQ(status.note, "second shift");
    // The status row carries its own date, which must follow the document's or the batch would be
    // dated differently from its document.
    EXPECT_EQ(status.date, document.inventoryDate);
    EXPECT_EQ(status.statesMap, "[3,3,3]");
    EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Print Label"))) << "an edit prints nothing";
}

// The day is changed first, so the final check shows that picking a time sets hour and minute and
// leaves the chosen day alone.
TEST_F(AddDocScreenTest, TheTimePickerStartsAtThePresentAndSetsTheHourAndMinuteOfTheDay)
{
    AddDoc* screen = openFromDrawer(QStringLiteral("Challan Entry(Inward)"));
    ASSERT_TRUE(screen);
    screen->field(QStringLiteral("Date"))->selectAll();
    press(Qt::Key_Backspace);
    type(QStringLiteral("05032024"));
    auto* time = screen->findChild<QToolButton*>(QStringLiteral("Time"));
    ASSERT_TRUE(time);
    // The button shows a twelve-hour time, so the fixed noon reads 12 PM and 13:00 becomes 01 PM.
    EXPECT_EQ(time->text(), QStringLiteral("12 : 00 PM"));
    time->click();
    QDialog* picker = dialog(QStringLiteral("Select time"));
    ASSERT_TRUE(picker);
    auto* timeEdit = picker->findChild<QTimeEdit*>();
    ASSERT_TRUE(timeEdit);
    EXPECT_EQ(timeEdit->time(), QTime(12, 0));
    timeEdit->setFocus();
    // A time edit steps the section it is in, which is the hour when it receives the focus, so one
    // press goes from 12:00 to 13:00.
    press(Qt::Key_Up); // the hour: one o'clock in the afternoon
    press(Qt::Key_Return); // OK
    settle();
    EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Select time")));
    EXPECT_EQ(time->text(), QStringLiteral("01 : 00 PM"));
    // The typed 5 March and the picked 13:00 meet in one value; the fixed clock's 10 March must
    // not come back with the time.
    EXPECT_EQ(screen->controller()->date(), QDateTime(QDate(2024, 3, 5), QTime(13, 0)));
}

} // namespace
