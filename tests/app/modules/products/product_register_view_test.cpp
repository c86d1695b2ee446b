/*
 * Drives the product register as a user would: a seeded store, the dashboard window, a click in
 * the drawer, then keys and clicks on the table and its dialogs. Expectations are read back from
 * the widgets and, for deletes, from the store as well. Work on the store finishes asynchronously,
 * so nearly every action is followed by settling before anything is checked. The fixture owns the
 * store, the user and the window; the helpers above it turn a details dialog into plain string
 * lists that the tests compare.
 */
#include "app/database/models/image_db.h"
#include "app/database/models/product_db.h"
#include "app/modules/dashboard/dashboard_fixture.h"
#include "app/modules/products/controllers/view_product_controller.h"
#include "app/modules/products/products_openers.h"
#include "app/modules/products/views/eliding_label.h"
#include "app/modules/products/views/product_thumbnails.h"
#include "app/modules/products/views/view_products.h"
#include "app/domain/app_routes.h"
#include "app/routes/app_window.h"
#include "app/widgets/hk_drawer_items.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "app/widgets/screens.h"
#include "fixtures/app_screen.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/user_input.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/row_table_view.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using DashboardFixture::rid;

// Encodes a single-colour picture in memory, so the image rows need no files on disk. QBuffer
// writes straight into the byte array, which is therefore complete once save returns.
QByteArray jpeg(QColor colour)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The lines of the details card titled `heading`: label and value, as shown.
QStringList cardLines(QDialog* dialog, const QString& heading)
{
    QStringList lines;
    for (QFrame* card : dialog->findChildren<QFrame*>(QStringLiteral("productDetailsCard"))) {
        // The cards share one object name, so the accessible name is what tells them apart.
        if (card->accessibleName() != heading)
            continue;
        for (QWidget* row : card->findChildren<QWidget*>(QStringLiteral("detailLine"))) {
            const auto* label = row->findChild<QLabel*>(QStringLiteral("lineLabel"));
            const auto* value = row->findChild<ElidingLabel*>(QStringLiteral("lineValue"));
            // Label and value are joined with nothing between them; a colon or space in an
            // expected line comes from the widgets' own texts, which is why "Finish:Powder coated"
            // has no space and "Product Name: Frame" has one. The full text is read so that the
            // width of the card does not matter.
            lines << label->text() + value->fullText();
        }
        // Restricting the search to direct children keeps the labels inside the detail rows from
        // being listed a second time. What remains, apart from the heading, are notes such as "No
        // inventory added"; they come after the rows in the result, wherever the card places them.
        for (QLabel* note : card->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (note->text() != heading)
                lines << note->text();
    }
    return lines;
}

// Gives the headings in child order and includes hidden cards, so comparing the whole list checks
// both which cards exist and their sequence.
QStringList cardHeadings(QDialog* dialog)
{
    QStringList headings;
    for (QFrame* card : dialog->findChildren<QFrame*>(QStringLiteral("productDetailsCard")))
        headings << card->accessibleName();
    return headings;
}

// Members are destroyed in reverse order of declaration: the window goes first, then the user, and
// the store last. Keep the store at the top, so that widgets can still reach it while they are
// torn down.
class ProductRegisterScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TARN_SERVER_URL", "http://127.0.0.1:1"); // the pushes a delete starts fail at once
        // The drawer entry and the details requests reach their screens through these openers, so
        // they are installed before the dashboard appears.
        ProductsOpeners::installOpeners();
        AppScreen::showDashboard(window);
        settle();
    }
    void TearDown() override
    {
        // Installing empty openers undoes the setup, since openers are held per request type and
        // would otherwise outlive this fixture. The windows are closed after that, and the final
        // settle destroys them while the store still exists.
        nav::Opener<ProductRegisterRequest>::install({});
        nav::Opener<ProductDetailsRequest>::install({});
        nav::Opener<ProductEditorRequest>::install({});
        AppScreen::closeAll();
        settle();
        qunsetenv("TARN_SERVER_URL");
    }
    // Repeats because one round can start another: a finished query updates a widget, which may
    // ask the store again or schedule objects for deletion. Deferred deletes are sent explicitly,
    // as a test body never returns to an outer event loop that would carry them out. The number of
    // rounds is fixed, so callers waiting for a particular result combine this with eventually.
    void settle()
    {
        for (int i = 0; i < 40; ++i) {
            store_.settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Takes the user's path through the drawer instead of building the page directly. Returns null
    // when the current page is no widget, the group or entry is not found, or the page that comes
    // up is not the register, so callers assert on the result.
    ViewProducts* openFromDrawer()
    {
        auto* page = qobject_cast<QWidget*>(nav::Navigator::instance().currentPage());
        if (!page)
            return nullptr;
        auto* items = page->findChild<HKNavigationDrawer*>()->findChild<HKDrawerItems*>(QStringLiteral("Register"));
        if (!items)
            return nullptr;
        auto* entry = items->findChild<HKDrawerSubItems*>(QStringLiteral("Product Register"));
        if (!entry)
            return nullptr;
        entry->click();
        settle();
        auto* shown = qobject_cast<ViewProducts*>(nav::Navigator::instance().currentPage());
        // The page exists after the first settle; this one gives its own loading time to finish.
        settle();
        return shown;
    }
    // Opens the details by keyboard: select the row, then press Return. Returns null when the
    // product is not among the rows shown, for example because the other type is selected.
    QDialog* openDetails(ViewProducts* page, const QString& productId)
    {
        page->table()->setFocus();
        if (!page->table()->selectRow(productId))
            return nullptr;
        QTest::keyClick(page->table(), Qt::Key_Return);
        QDialog* dialog = ScreenDriver::waitForDialog(QStringLiteral("Product Details"));
        settle();
        return dialog;
    }
    // Returns void because ASSERT_TRUE requires it. A failed assertion leaves only this helper;
    // the calling test goes on and its later checks report the consequences.
    void answer(const QString& title, const QString& button)
    {
        QDialog* question = ScreenDriver::waitForDialog(title);
        ASSERT_TRUE(question) << title.toStdString();
        ScreenDriver::button(question, button)->click();
        settle();
    }

    EncryptedStore store_;
    SignedInUser user{0, QJsonObject{}}; // the owner
    AppWindow window;
};

TEST_F(ProductRegisterScreen, TheDrawersRegisterSearchesSortsTogglesAndShowsThumbnails)
{
    DashboardFixture::seed(store_);
    // Deleted since: the register still names a product's category whatever its state.
    category_info fasteners{rid("fasteners"), QStringLiteral("Fasteners"), enumIndex(ProductType::sales),
                            enumIndex(ActionTypes::delete_)};
    // Bolt gets a category and action 0 while Frame stays as seeded, so one table shows both
    // variants of two columns: "Fasteners" against "No Category", and "Synced" against "Waiting
    // for upload".
    product_info bolt = DashboardFixture::bolt();
    bolt.categoryId = fasteners.id;
    bolt.action = 0;
    store_.run([&](sql::Connection& c) {
        c.insert(fasteners);
        // An upsert, because the seed has already stored a row with Bolt's id.
        c.upsert(bolt);
        c.insert(image_info{rid("img1"), jpeg(Qt::darkCyan), std::nullopt, 1, bolt.id});
    });
    ViewProducts* page = openFromDrawer();
    ASSERT_TRUE(page);
    nav::RowTableView* table = page->table();
    ASSERT_EQ(page->body(), ViewProducts::Body::table);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_TRUE(page->segment(ProductType::sales)->isChecked());
    EXPECT_TRUE(page->addButton()->isVisible());
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("Search Products"));
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << table->headerText(c);
    // The header of column 0 is blank; that column's cells carry the sync state as a tooltip.
    // Column 3 has a shortened header, with the full wording in its tooltip.
    EXPECT_EQ(headers, (QStringList{"", "Product Name", "Product Code", "Qty pkg", "Unit", "Category"}));
    EXPECT_EQ(table->model()->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(),
              QStringLiteral("Qty per Package"));
    // The initial order is not part of this test, so Bolt's row is found by id. With exactly two
    // rows the other one is 1 minus that index: Bolt in row 1 puts Frame in row 0.
    const int boltRow = table->rowIdAt(0) == bolt.id ? 0 : 1;
    const int frameRow = 1 - boltRow;
    EXPECT_EQ(table->text(boltRow, 5), QStringLiteral("Fasteners"));
    EXPECT_EQ(table->text(frameRow, 5), QStringLiteral("No Category"));
    EXPECT_EQ(table->text(frameRow, 1), QStringLiteral("Frame"));
    EXPECT_EQ(table->detail(frameRow, 1), QStringLiteral("Steel frame"));
    EXPECT_EQ(table->text(frameRow, 3), QStringLiteral("10"));
    EXPECT_EQ(table->text(frameRow, 4), QStringLiteral("Weight"));
    EXPECT_EQ(table->text(boltRow, 4), QStringLiteral("Individual Units"));
    EXPECT_EQ(table->model()->index(boltRow, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Synced"));
    EXPECT_EQ(table->model()->index(frameRow, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Waiting for upload"));

    // Thumbnails: drawn rows are watched; the image shows, a product without one gets the outline.
    table->viewport()->repaint();
    settle();
    table->viewport()->repaint();
    EXPECT_EQ(page->thumbnails()->thumbnail(bolt.id).state, ProductThumbnails::State::shown);
    EXPECT_EQ(page->thumbnails()->thumbnail(rid("frame")).state, ProductThumbnails::State::none);
    saveScreenshot(window, QStringLiteral("product_register"));

    // The header sorts by name, then reverses.
    const int nameX = table->horizontalHeader()->sectionViewportPosition(1) + 5;
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(nameX, 5));
    EXPECT_EQ(table->text(0, 1), QStringLiteral("Bolt"));
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(nameX, 5));
    EXPECT_EQ(table->text(0, 1), QStringLiteral("Frame"));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A search by description, then the other type with the search kept.
    page->searchField()->setFocus();
    // Frame is found through its description "Steel frame", which the typed text matches
    // regardless of case; its name alone does not contain "steel f". Bolt drops out, leaving one
    // row.
    QTest::keyClicks(page->searchField(), QStringLiteral("STEEL F"));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->text(0, 1), QStringLiteral("Frame"));
    page->searchField()->clear();
    QTest::keyClicks(page->searchField(), QStringLiteral("zzz"));
    // A search without hits keeps the table on screen with no rows. The separate empty body is for
    // a type that has no products at all, as the next test shows.
    EXPECT_EQ(page->body(), ViewProducts::Body::table);
    EXPECT_EQ(table->rowCount(), 0);
    // With the field cleared before the switch, only the type decides what is listed, and Steel is
    // the single purchase material in the seed.
    page->searchField()->clear();
    page->segment(ProductType::purchase)->click();
    settle();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->text(0, 1), QStringLiteral("Steel"));
}

TEST_F(ProductRegisterScreen, SelectionAndScrollSurviveAReloadAndAnEmptyTypeSaysSo)
{
    store_.run([](sql::Connection& c) {
        for (int i = 0; i < 60; ++i) {
            // Zero padding makes text order equal number order and keeps the ids at 15 characters:
            // 7 gives "Part 07", "part00000000007" and "S_007". The creation times are a minute
            // apart, so no two rows tie on them.
            const QString name = QStringLiteral("Part %1").arg(i, 2, 10, QLatin1Char('0'));
            c.insert(product_info{QStringLiteral("part%1").arg(i, 11, 10, QLatin1Char('0')), name,
                                  QStringLiteral("S_%1").arg(i, 3, 10, QLatin1Char('0')), std::nullopt, true, 1, 1, 1,
                                  0, QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i * 60), std::nullopt,
                                  std::nullopt});
        }
    });
    ViewProducts* page = openFromDrawer();
    ASSERT_TRUE(page);
    nav::RowTableView* table = page->table();
    ASSERT_EQ(table->rowCount(), 60);
    // Halfway down, a jump to either end after the reload would be noticed. The assertion that the
    // value is above zero guards against a window tall enough for all rows, where the comparison
    // would prove nothing.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
    const int scrolled = table->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);
    // A row in view, as a user picks it.
    const QString chosen = table->rowIdAt(table->rowAt(table->viewport()->height() / 2));
    table->selectRow(chosen);
    // Selecting a row can itself scroll the table. This confirms it did not, so a later difference
    // can only stem from the reload.
    ASSERT_EQ(table->verticalScrollBar()->value(), scrolled);
    await(page->controller()->loadProducts());
    settle();
    EXPECT_EQ(table->selectedRowId(), chosen);
    EXPECT_EQ(table->verticalScrollBar()->value(), scrolled);

    // All 60 parts belong to the type shown first, so the purchase side has nothing to list.
    page->segment(ProductType::purchase)->click();
    settle();
    EXPECT_EQ(page->body(), ViewProducts::Body::empty);
    bool said = false;
    // Visibility is part of the test because findChildren also returns labels on hidden pages.
    for (QLabel* label : page->findChildren<QLabel*>())
        said = said || (label->isVisible() && label->text() == QStringLiteral("No Products Found"));
    EXPECT_TRUE(said);
}

TEST_F(ProductRegisterScreen, TheDetailsShowTheCardsAndAProductInUseIsNotDeleted)
{
    DashboardFixture::seed(store_);
    store_.run([](sql::Connection& c) {
        // Makes Steel a component of Frame with quantity 2.0, the source of the "Steel: 2.0
        // Kilogram" line expected below.
        c.insert(product_schema_info{rid("line1"), 2.0, 2, 0, rid("frame"), rid("steel")});
        c.insert(specification_info{rid("spec1"), QStringLiteral("Finish"), QStringLiteral("Powder coated"), 0,
                                    rid("frame")});
    });
    ViewProducts* page = openFromDrawer();
    ASSERT_TRUE(page);
    QDialog* dialog = openDetails(page, rid("frame"));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(cardHeadings(dialog),
              (QStringList{"Product Details", "Product Specifications", "Inventory Status", "Bill of Material"}));
    // Frame has no category. The details leave the value blank here, whereas the register's column
    // spells out "No Category".
    EXPECT_EQ(cardLines(dialog, QStringLiteral("Product Details")),
              (QStringList{"Product Name: Frame", "Product Code: FRAME", "Description: Steel frame", "Package Qty: 10",
                           "Created: 01-May-2024", "Category: "}));
    EXPECT_EQ(cardLines(dialog, QStringLiteral("Product Specifications")), (QStringList{"Finish:Powder coated"}));
    // In each line the units are ten times the weight, in step with the package quantity of 10:
    // 1750.00 gram gives 17500.0 units.
    EXPECT_EQ(cardLines(dialog, QStringLiteral("Inventory Status")),
              (QStringList{"Production:3500.00 Gram (35000.0 Units)", "Finish Good:1750.00 Gram (17500.0 Units)",
                           "Dispatch:2000.00 Gram (20000.0 Units)"}));
    EXPECT_EQ(cardLines(dialog, QStringLiteral("Bill of Material")), (QStringList{"Steel: 2.0 Kilogram"}));
    QStringList buttons;
    // Hidden buttons are left out, so the list is what the user can press, in child order.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isVisible())
            buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{"Close", "Edit", "Delete", "Copy", "View Inventory"}));
    saveScreenshot(*dialog, QStringLiteral("product_details"));

    // The batch list: one row per recorded state.
    ScreenDriver::button(dialog, QStringLiteral("View Inventory"))->click();
    QDialog* batches = ScreenDriver::waitForDialog(QStringLiteral("Product Inventories (Frame)"));
    ASSERT_TRUE(batches);
    settle();
    auto* list = batches->findChild<nav::RowTableView*>(QStringLiteral("productBatches"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->text(0, 0), QStringLiteral("03-May-2024"));
    EXPECT_EQ(list->text(0, 1), QStringLiteral("B-F2"));
    EXPECT_EQ(list->text(0, 2), QStringLiteral("3250.00 Gram"));
    EXPECT_EQ(list->text(0, 3), QStringLiteral("DC-F2"));
    saveScreenshot(*batches, QStringLiteral("product_batches"));
    ScreenDriver::button(batches, QStringLiteral("Close"))->click();
    settle();

    // In use (it has batches): the alert, and the details stay.
    QApplication::setActiveWindow(dialog);
    ScreenDriver::button(dialog, QStringLiteral("Delete"))->click();
    settle();
    // Handled without the answer helper because the wording of the question is checked before it
    // is confirmed.
    QDialog* question = ScreenDriver::waitForDialog(QStringLiteral("Product"));
    ASSERT_TRUE(question);
    EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("message"))->text(),
              QStringLiteral("Do you want to delete this Product"));
    ScreenDriver::button(question, QStringLiteral("Yes"))->click();
    settle();
    // The use check comes after the confirmation, so a second dialog follows, with the alert text
    // as its title.
    answer(QStringLiteral("Product is already in use, cannot delete!"), QStringLiteral("OK"));
    EXPECT_TRUE(ScreenDriver::dialog(QStringLiteral("Product Details")));
    // The refusal has to hold in the store and in the list, not just in the dialog that stayed
    // open.
    EXPECT_TRUE(await(ProductDB::instance().getProductsById(rid("frame"))).has_value());
    EXPECT_EQ(page->table()->rowCount(), 2);
}

TEST_F(ProductRegisterScreen, AProductNotInUseIsDeletedFromTheDetailsAndLeavesTheList)
{
    DashboardFixture::seed(store_);
    // No batch or bill of material refers to this product, so it is not in use. Its action of 1
    // marks it as not yet uploaded, which lets the delete drop the row instead of keeping it for
    // the server.
    product_info spare{rid("spare"),
                       QStringLiteral("Spare"),
                       QStringLiteral("S_900"),
                       std::nullopt,
                       true,
                       1,
                       1,
                       1,
                       1,
                       DashboardFixture::day(9),
                       std::nullopt,
                       std::nullopt};
    store_.run([&](sql::Connection& c) {
        c.insert(spare);
        // The picture is there so that the last check can show that deleting a product takes its
        // images along.
        c.insert(image_info{rid("img9"), jpeg(Qt::red), std::nullopt, 1, spare.id});
    });
    ViewProducts* page = openFromDrawer();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->table()->rowCount(), 3);
    QDialog* dialog = openDetails(page, spare.id);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(cardLines(dialog, QStringLiteral("Inventory Status")), (QStringList{"No inventory added"}));
    EXPECT_EQ(cardLines(dialog, QStringLiteral("Bill of Material")), (QStringList{"No Bill of Material added"}));
    ScreenDriver::button(dialog, QStringLiteral("Delete"))->click();
    settle();
    answer(QStringLiteral("Product"), QStringLiteral("Yes"));
    // The dialog closing and the list shrinking from 3 rows to 2 may happen in either order, so
    // both are polled together, with a settle in each attempt to keep the work moving.
    EXPECT_TRUE(eventually([&] {
        settle();
        return !ScreenDriver::dialog(QStringLiteral("Product Details")) && page->table()->rowCount() == 2;
    }));
    // The count alone would also fit if the wrong row had gone, so the two remaining ids are
    // compared.
    EXPECT_EQ(page->table()->rowIdAt(0) == spare.id || page->table()->rowIdAt(1) == spare.id, false);
    EXPECT_FALSE(await(ProductDB::instance().getProductsById(spare.id)).has_value())
        << "never uploaded: removed outright";
    EXPECT_TRUE(await(ImageDB::instance().getAllImages(spare.id)).isEmpty());
}

// Two rows clicked in turn while the store is busy, the first one's details already up when the
// second is clicked: each dialog shows the product it acts on, and follows that product's saves.
TEST_F(ProductRegisterScreen, TwoDetailsDialogsOpenAtOnceEachKeepTheirProduct)
{
    DashboardFixture::seed(store_);
    ViewProducts* page = openFromDrawer();
    ASSERT_TRUE(page);
    const auto clickRowWhileBusy = [&](const QString& productId) {
        for (int row = 0; row < page->table()->rowCount(); ++row) {
            if (page->table()->rowIdAt(row) != productId)
                continue;
            // Lives until the end of this loop pass, so the click arrives while the worker is held
            // and the query it starts has to wait. It must be released before the settle below,
            // which needs that worker to make progress. An id that is not listed causes no click,
            // and the caller's wait for a dialog then fails.
            UserInput::HeldWorker held;
            const QPoint at = page->table()->visualRect(page->table()->model()->index(row, 1)).center();
            UserInput::click(page->table()->viewport(), at);
        }
        settle();
    };
    // Both dialogs have the same title, so a search by title cannot tell them apart. This collects
    // every visible one in no dependable order.
    const auto details = [] {
        QList<QDialog*> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top);
                dialog && dialog->isVisible() && dialog->windowTitle() == QStringLiteral("Product Details"))
                shown << dialog;
        return shown;
    };
    clickRowWhileBusy(rid("frame"));
    ASSERT_TRUE(eventually([&] { return details().size() == 1; }));
    // Remembered by pointer, because the first dialog may move to another position in the list
    // once the second one is open.
    QDialog* first = details().at(0);
    clickRowWhileBusy(rid("bolt"));
    ASSERT_TRUE(eventually([&] { return details().size() == 2; }));
    settle();
    // value(0) yields an empty string when the card has no lines, so a missing card shows up as a
    // failed comparison and not as an out-of-range access.
    const auto nameIn = [](QDialog* dialog) { return cardLines(dialog, QStringLiteral("Product Details")).value(0); };
    EXPECT_EQ(nameIn(first), QStringLiteral("Product Name: Frame"));
    // Picks whichever of the two is not the first dialog: if that one sits at index 0 this takes
    // 1, otherwise 0.
    QDialog* second = details().at(details().at(0) == first ? 1 : 0);
    EXPECT_EQ(nameIn(second), QStringLiteral("Product Name: Bolt"));

    // A copy of the seeded product with the same id, so the upsert changes the row the first
    // dialog shows instead of adding another.
    product_info renamed = DashboardFixture::frame();
    renamed.name = QStringLiteral("Frame Mk2");
    await(ProductDB::instance().upsertProduct(renamed)); // as another device's change arrives
    settle();
    EXPECT_EQ(nameIn(first), QStringLiteral("Product Name: Frame Mk2"));
    EXPECT_EQ(nameIn(second), QStringLiteral("Product Name: Bolt"));
}

TEST_F(ProductRegisterScreen, TheDashboardsProductOpensTheDetailsOfAPurchaseMaterialWithoutBillOfMaterial)
{
    DashboardFixture::seed(store_);
    Screens::open(ProductDetailsRequest{rid("steel")});
    QDialog* dialog = ScreenDriver::waitForDialog(QStringLiteral("Product Details"));
    ASSERT_TRUE(dialog);
    settle();
    EXPECT_EQ(cardHeadings(dialog), (QStringList{"Product Details", "Product Specifications", "Inventory Status"}));
    // The leading figure is what is left: 15.00 in total less 5.00 used gives 10.00.
    EXPECT_EQ(cardLines(dialog, QStringLiteral("Inventory Status")).value(0),
              QStringLiteral("Purchase Store:10.00 Kilogram  (Total: 15.00, Used: 5.00)"));
    EXPECT_EQ(cardLines(dialog, QStringLiteral("Product Specifications")), (QStringList{"No specifications added"}));
    dialog->close();
    settle();

    // A register opened now shows purchase materials.
    ViewProducts* page = openFromDrawer();
    ASSERT_TRUE(page);
    settle();
    EXPECT_TRUE(page->segment(ProductType::purchase)->isChecked());
    ASSERT_EQ(page->table()->rowCount(), 1);
    EXPECT_EQ(page->table()->text(0, 1), QStringLiteral("Steel"));

    // An id without a product must open nothing. The lookup below does not wait, so the settle is
    // what gives a wrongly opened dialog the chance to appear.
    Screens::open(ProductDetailsRequest{QStringLiteral("nosuchproduct00")});
    settle();
    EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Product Details")));
}

} // namespace
