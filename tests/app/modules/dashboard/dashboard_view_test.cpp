/*
 * Drives the dashboard page in a real application window with synthetic keys and clicks, then
 * reads back its tables, tiles, product picker and batch lists. The fixture seeds a store,
 * navigates to the page and swaps the two openers that would lead to other screens for recorders,
 * so a request ends in a list the test can compare. Tiles exist once a product has been picked, so
 * pick comes before tapTile. Store answers and widget updates arrive later than the input, hence
 * the draining and event processing before a widget is read. The picker dialog is also tested
 * alone, without window or store.
 */
#include "app/modules/dashboard/views/batch_list_dialog.h"
#include "app/modules/dashboard/views/dashboard_select_product.h"
#include "app/modules/dashboard/views/dashboard_view.h"
#include "app/modules/dashboard/views/products_table_view.h"
#include "app/modules/dashboard/views/stage_tile_card.h"
#include "app/domain/app_routes.h"
#include "app/widgets/app_bar_controller.h"
#include "app/routes/app_window.h"
#include "app/database/models/inventory_status_db.h"
#include "app/widgets/screens.h"
#include "dashboard_fixture.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/layout_check.h"
#include "fixtures/themed_app.h"
#include "fixtures/user_input.h"
#include "fixtures/screenshot.h"
#include "platform/navigation/navigator.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace DashboardFixture;

namespace {

// A copy of the fields a batch update request carried when the page asked for that screen. The
// request itself is passed by reference, so the recorder keeps values instead.
struct BatchUpdateAsked {
    StageType type;
    QString batchNo;
    // Compared directly with a stage in the tests; an empty value equals no stage, so a request
    // without its origin fails the comparison.
    std::optional<Stages> from;
};

// Members are destroyed in reverse order of declaration, so the window and its pages go before the
// signed-in user and the store they were built on.
class DashboardViewTest : public ::testing::Test {
protected:
    // The order matters: rows are seeded before the page is opened so that its first load finds
    // them, and the openers are installed before any input can trigger them.
    void SetUp() override
    {
        seed(store);
        // The recorders capture this fixture, so they must be taken out again in TearDown;
        // otherwise a later request would write into a destroyed object.
        nav::Opener<BatchUpdateRequest>::install([this](const BatchUpdateRequest& r, nav::Placement) {
            batchUpdates.append({r.type, r.batchNo, r.fromStage});
        });
        nav::Opener<ProductDetailsRequest>::install(
            [this](const ProductDetailsRequest& r, nav::Placement) { detailsAsked.append(r.productId); });
        window.resize(1366, 768);
        window.start(AppRoutes::login);
        window.show();
        QApplication::setActiveWindow(&window);
        // Goes straight to the dashboard, replacing the login route the window started with. If
        // another kind of page came up, the cast gives null, which is why the tests begin by
        // asserting view.
        nav::Navigator::instance().offAllNamed(AppRoutes::dashboard);
        view = qobject_cast<DashboardView*>(nav::Navigator::instance().currentPage());
        // Navigation starts the page's load; the store is drained first and the events processed
        // after, so the answers have reached the widgets when the test body starts.
        drain(store);
        QCoreApplication::processEvents();
    }
    // Undoes the global state step by step while the fixture's members still exist: openers, open
    // dialogs, pages, registered controllers, and last the work and deletions these left behind.
    void TearDown() override
    {
        nav::Opener<BatchUpdateRequest>::install({});
        nav::Opener<ProductDetailsRequest>::install({});
        // Dialogs are top-level widgets of their own, so a test that failed halfway may leave one
        // open; it would take the focus from the next test's window.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->close();
        nav::Navigator::instance().clear();
        rx::Registry::instance().reset();
        drain(store);
        // Carries out pending deleteLater calls now. No event loop runs between tests, so the
        // objects could otherwise outlive the store they refer to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Picks a product through the picker as a keyboard user does: Enter on the button, the
    // search text, Enter.
    void pick(const QString& search)
    {
        // The spy is created before the key press, so a signal emitted during the press is counted
        // too.
        QSignalSpy shown(view->picker(), &DashboardSelectProduct::pickerShown);
        // Qt gives keyboard focus to widgets of the active window, so without this the wait for
        // the picker's focus below could time out.
        QApplication::setActiveWindow(&window);
        view->picker()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view->picker(); }))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
        QTest::keyClick(view->picker(), Qt::Key_Return);
        // wait() returns true just for a signal that arrives after it is called, so an emission
        // already recorded has to be checked first.
        ASSERT_TRUE(!shown.isEmpty() || shown.wait());
        auto* dialog = qobject_cast<ProductPickerDialog*>(shown.at(0).at(0).value<QDialog*>());
        // A failed ASSERT in this helper leaves pick alone, not the test that called it; the
        // caller goes on and fails at its own checks.
        ASSERT_TRUE(dialog);
        QTest::keyClicks(dialog->search(), search);
        // Return in the search field accepts the first match, so the search text must put the
        // wanted product first.
        QTest::keyClick(dialog->search(), Qt::Key_Return);
        drain(store);
        QCoreApplication::processEvents();
    }

    // Taps a card of the first tile group by position and returns the batch list it opened, or
    // null when none was shown. For Frame, 0 is Production, 1 Finished Goods, 2 Store 1 and 3
    // Dispatch. The list stays open, and closing it is up to the caller.
    BatchListDialog* tapTile(int index)
    {
        // A new spy for each tap, so entry 0 below belongs to this tap and not to an earlier one.
        QSignalSpy shown(view, &DashboardView::batchListShown);
        QTest::mouseClick(view->tileGroups().at(0)->cards().at(index), Qt::LeftButton);
        drain(store);
        QCoreApplication::processEvents();
        return shown.isEmpty() ? nullptr : qobject_cast<BatchListDialog*>(shown.at(0).at(0).value<QDialog*>());
    }

    // Flattens each card to one line, such as "Production: 3500.00 Gram | 35000 units", so a
    // single comparison covers order, names, amounts and sub-labels.
    static QStringList cardTexts(const StageTileGroup* group)
    {
        QStringList out;
        for (const StageTileCard* card : group->cards())
            out << card->tile().stageName + QStringLiteral(": ") + card->amountText() + QStringLiteral(" | ")
                    + card->subLabelText();
        return out;
    }

    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    AppWindow window;
    // Borrowed from the navigator, which is cleared in TearDown; not to be deleted here.
    DashboardView* view = nullptr;
    QList<BatchUpdateAsked> batchUpdates;
    QStringList detailsAsked;
};

} // namespace

TEST_F(DashboardViewTest, TheTablesShowTheFiguresAndSortFromTheirHeaders)
{
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->tileGroups().isEmpty()) << "no group before a product is chosen";
    EXPECT_EQ(view->picker()->text(), QStringLiteral("Select Product"));

    ProductsTableView* sales = view->salesTableView();
    ASSERT_EQ(sales->rowCount(), 2);
    ASSERT_EQ(sales->columnCount(), 5);
    EXPECT_EQ(sales->headerText(0), QStringLiteral("Name"));
    EXPECT_EQ(sales->headerText(2), QStringLiteral("Finished Goods"));
    EXPECT_EQ(sales->text(1, 0), QStringLiteral("Frame"));
    EXPECT_EQ(sales->detail(1, 0), QStringLiteral("Steel frame"));
    // Frame counts 10 units to the gram, as its batch entries show, so 3500 gram reads as 35000
    // units on the detail line.
    EXPECT_EQ(sales->text(1, 1), QStringLiteral("3500.00 Gram"));
    EXPECT_EQ(sales->detail(1, 1), QStringLiteral("35000 Units"));
    // The trailing space is expected: an empty stage shows no unit name after its amount.
    EXPECT_EQ(sales->text(1, 3), QStringLiteral("0.00 "));
    EXPECT_EQ(sales->detail(1, 3), QStringLiteral("0 Units"));
    // Until a header is tapped the rows stand in the controller's own order, so no column may
    // claim to be the sorted one.
    EXPECT_FALSE(sales->horizontalHeader()->isSortIndicatorShown());

    ProductsTableView* purchases = view->purchaseTableView();
    ASSERT_EQ(purchases->rowCount(), 1);
    EXPECT_EQ(purchases->text(0, 1), QStringLiteral("10.00 Kilogram"));
    // The stock figure is what remains of the total: 15.00 less 5.00 used gives the 10.00 above.
    EXPECT_EQ(purchases->detail(0, 1), QStringLiteral("Total: 15.00, Used: 5.00"));
    EXPECT_EQ(purchases->text(0, 2), QStringLiteral("0.00 Kilogram"));
    EXPECT_EQ(purchases->detail(0, 2), QString()) << "the totals line belongs to the stock column alone";

    QHeaderView* header = sales->horizontalHeader();
    const auto tapHeader = [&](int column) {
        // The table can be wider than its viewport, so the column is brought into view first; a
        // click at a position outside the viewport would miss the section.
        sales->scrollTo(sales->model()->index(0, column));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    // One header tap and what it must leave behind: the indicator's direction and the product in
    // the top row.
    struct Tap {
        int column;
        Qt::SortOrder order;
        QString firstRow;
    };
    // The taps build on each other and must stay in this order. The first tap on a column sorts
    // ascending, the second turns it round, and moving from column 0 to column 2 starts ascending
    // again.
    for (const Tap& t : {Tap{0, Qt::AscendingOrder, "Bolt"}, Tap{0, Qt::DescendingOrder, "Frame"},
                         Tap{2, Qt::AscendingOrder, "Bolt"}, Tap{2, Qt::DescendingOrder, "Frame"}}) {
        tapHeader(t.column);
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), t.column);
        EXPECT_EQ(header->sortIndicatorOrder(), t.order);
        EXPECT_EQ(sales->text(0, 0), t.firstRow);
    }

    // The taps on column 2 may have scrolled the name column away, so it is brought back before
    // its cell is clicked. The last sort was descending, so row 0 is Frame.
    sales->scrollTo(sales->model()->index(0, 0));
    QTest::mouseClick(sales->viewport(), Qt::LeftButton, {}, sales->visualRect(sales->model()->index(0, 0)).center());
    EXPECT_EQ(detailsAsked, QStringList{rid("frame")}) << "a row opens its product's details";
}

TEST_F(DashboardViewTest, TheKeyboardWalksTheRowsAndEnterOpensTheProduct)
{
    ASSERT_TRUE(view);
    ProductsTableView* sales = view->salesTableView();
    sales->setFocus();
    // Focus may arrive through the event loop, and key presses mean nothing to the check until the
    // table has it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == sales; }));
    EXPECT_EQ(sales->currentIndex().row(), 0) << "the focus lands on the first row";
    QTest::keyClick(sales, Qt::Key_Down);
    EXPECT_EQ(sales->selectedRowId(), rid("frame"));
    QTest::keyClick(sales, Qt::Key_Return);
    // The recorder opens no screen, so the table still has the focus and Up leads from Frame back
    // to Bolt. Return and the keypad's Enter are separate key codes, and both are tried.
    QTest::keyClick(sales, Qt::Key_Up);
    QTest::keyClick(sales, Qt::Key_Enter);
    EXPECT_EQ(detailsAsked, (QStringList{rid("frame"), rid("bolt")})) << "Enter opens what a click opens";
}

TEST_F(DashboardViewTest, TheSearchNarrowsTheRowsAndSortingStillApplies)
{
    ASSERT_TRUE(view);
    ProductsTableView* sales = view->salesTableView();
    struct Case {
        QString search;
        QStringList names;
    };
    // The cases run on one table, so the empty search also shows that the earlier filters are
    // lifted. "FRA" finds Frame regardless of case, and "  o  " finds Bolt because the outer
    // blanks are dropped.
    for (const Case& c :
         {Case{"FRA", {"Frame"}}, Case{"  o  ", {"Bolt"}}, Case{"", {"Bolt", "Frame"}}, Case{"nothing", {}}}) {
        sales->setSearch(c.search);
        QStringList shown;
        for (int r = 0; r < sales->rowCount(); ++r)
            shown << sales->text(r, 0);
        EXPECT_EQ(shown, c.names) << c.search.toStdString();
    }
    sales->setSearch(QString());
    // A descending sort by Finished Goods, then a search: what passes keeps the sorted order.
    rx::Registry::instance().find<DashboardController>()->sortProductSales(2, false);
    // Bolt leads in the unsorted table, so Frame on top proves that the sort was applied before
    // the search is set.
    EXPECT_EQ(sales->text(0, 0), QStringLiteral("Frame"));
    sales->setSearch(QStringLiteral("r"));
    EXPECT_EQ(sales->rowCount(), 1);
    EXPECT_EQ(sales->text(0, 0), QStringLiteral("Frame"));
}

TEST_F(DashboardViewTest, AWriteThatReordersTheRowsKeepsTheSelectedProductAndTheScroll)
{
    ASSERT_TRUE(view);
    ProductsTableView* sales = view->salesTableView();
    // Bolt starts in row 0, the row Frame is about to take; a selection kept by row number would
    // end up on Frame.
    ASSERT_TRUE(sales->selectRow(rid("bolt")));
    EXPECT_EQ(sales->text(0, 0), QStringLiteral("Bolt"));
    // Half way is chosen so that both a jump back to the start and a jump to the end would be
    // noticed.
    sales->horizontalScrollBar()->setValue(sales->horizontalScrollBar()->maximum() / 2);
    const int scrolled = sales->horizontalScrollBar()->value();
    // With nothing to scroll the value would be 0 before and after, and the last check would pass
    // without proving anything.
    ASSERT_GT(scrolled, 0) << "the sales table is wider than its card";

    // Batch B-F1 moves its production pieces to Store 1: Frame becomes the most recently active.
    await(InventoryStatusDB().addInventoryStatus({status("sF1b", "F1", "[6,6,4]", "[2.5,1.0,0.5]", 3, 0.0, day(6))}));
    drain(store);
    QCoreApplication::processEvents();
    ASSERT_EQ(sales->text(0, 0), QStringLiteral("Frame")) << "the table followed the write";
    // The pieces in state 6 hold 2.5 and 1.0, together 3.5 kilogram, shown as 3500.00 Gram.
    EXPECT_EQ(sales->text(0, 3), QStringLiteral("3500.00 Gram"));
    EXPECT_EQ(sales->selectedRowId(), rid("bolt")) << "the selection follows its product, not its row number";
    EXPECT_EQ(sales->currentIndex().row(), 1);
    EXPECT_EQ(sales->horizontalScrollBar()->value(), scrolled);
}

TEST_F(DashboardViewTest, APickedProductShowsItsTilesAndATileListsItsBatches)
{
    ASSERT_TRUE(view);
    pick(QStringLiteral("fra"));
    EXPECT_EQ(view->picker()->text(), QStringLiteral("Frame"));
    (void)QTest::qWaitFor([&] { return window.focusWidget() == view->picker(); });
    EXPECT_EQ(window.focusWidget(), view->picker()) << "the picker takes the focus back";
    ASSERT_EQ(view->tileGroups().size(), 1);
    EXPECT_EQ(view->tileGroups().at(0)->title(), QStringLiteral("Sales"));
    // Store 1 shows two blanks before the bar: one ends the amount that has no unit, the other
    // belongs to the separator.
    EXPECT_EQ(cardTexts(view->tileGroups().at(0)),
              (QStringList{"Production: 3500.00 Gram | 35000 units", "Finished Goods: 1750.00 Gram | 17500 units",
                           "Store 1: 0.00  | 0 units", "Dispatch: 2000.00 Gram | 20000 units"}));

    QCoreApplication::processEvents();
    EXPECT_TRUE(saveScreenshot(window, QStringLiteral("dashboard_1366x768")));

    BatchListDialog* finished = tapTile(1);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->title(), QStringLiteral("Batch List for Frame"));
    EXPECT_TRUE(saveScreenshot(*finished, QStringLiteral("dashboard_batch_list")));
    QStringList titles;
    for (QPushButton* entry : finished->entries()) {
        QStringList texts;
        // An entry is a button whose text is spread over child labels, so the labels are joined
        // before comparing. The newer batch, of 3 May, is listed before the one of 2 May.
        for (QLabel* label : entry->findChildren<QLabel*>())
            texts << label->text();
        titles << texts.join(QLatin1Char(' '));
    }
    EXPECT_EQ(titles,
              (QStringList{"1. B-F2 (1 Gram - 10 Units) 03-May-2024", "2. B-F1 (1 Gram - 10 Units) 02-May-2024"}));
    QTest::mouseClick(finished->entries().at(0), Qt::LeftButton);
    // Choosing a batch closes the list and sends one request, which carries the batch number and
    // the stage of the tapped tile, here Finished Goods.
    EXPECT_FALSE(finished->isVisible());
    ASSERT_EQ(batchUpdates.size(), 1);
    EXPECT_EQ(batchUpdates.at(0).type, StageType::sales);
    EXPECT_EQ(batchUpdates.at(0).batchNo, QStringLiteral("B-F2"));
    EXPECT_EQ(batchUpdates.at(0).from, Stages::saleFG);

    BatchListDialog* dispatched = tapTile(3);
    ASSERT_TRUE(dispatched);
    QTest::mouseClick(dispatched->entries().at(0), Qt::LeftButton);
    EXPECT_TRUE(dispatched->isVisible()) << "dispatched pieces go nowhere";
    // The count is still the one from Finished Goods, so the click on a dispatched batch sent no
    // request. The list stays open and must be closed before the next tile is tapped.
    EXPECT_EQ(batchUpdates.size(), 1);
    dispatched->close();

    // Store 1 holds nothing, so no list opens and the user gets a message naming the stage
    // instead.
    EXPECT_FALSE(tapTile(2));
    EXPECT_EQ(AppBarController::shared()->toastMsg(), QStringLiteral("No data found for Store 1 in the inventory."));

    pick(QStringLiteral("steel"));
    // The new product's group replaces the former one; a size of 2 would mean that the Sales tiles
    // had stayed.
    ASSERT_EQ(view->tileGroups().size(), 1);
    EXPECT_EQ(view->tileGroups().at(0)->title(), QStringLiteral("Purchases"));
}

// At either size: the corner tab leaves every tile whole, the batch list's entries are
// readable rows, and nothing of the page or the list is out of reach.
TEST_F(DashboardViewTest, TheTilesAndTheBatchListCanBeReadWholeAt1366And800)
{
    ASSERT_TRUE(view);
    pick(QStringLiteral("fra"));
    const ThemedApp theme; // the batch list's black bars came from the theme
    for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        QTest::qWait(20);
        QCoreApplication::processEvents();
        ASSERT_EQ(view->tileGroups().size(), 1);
        StageTileGroup* group = view->tileGroups().at(0);
        auto* tab = group->findChild<QLabel*>(QStringLiteral("StageTileTab"));
        ASSERT_TRUE(tab);
        // The tab is compared by its mask, not its rectangle, so corners it does not paint don't
        // count as covering a tile. Both the mask and the cards are moved into the group's
        // coordinates.
        const QRegion covered = tab->mask().translated(tab->mapTo(group, QPoint(0, 0)));
        for (const StageTileCard* card : group->cards())
            EXPECT_TRUE(covered.intersected(QRect(card->mapTo(group, QPoint(0, 0)), card->size())).isEmpty())
                << card->tile().stageName.toStdString() << " lies under the tab";
        EXPECT_EQ(LayoutCheck::faults(&window, size), QStringList());
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        EXPECT_TRUE(saveScreenshot(window, QStringLiteral("dashboard_tiles") + suffix));

        BatchListDialog* finished = tapTile(1);
        ASSERT_TRUE(finished);
        QCoreApplication::processEvents();
        EXPECT_EQ(LayoutCheck::unreadableWords(finished), QStringList());
        EXPECT_EQ(LayoutCheck::faults(finished, size), QStringList());
        // The entries are rows of a light list, not dark bars.
        for (QPushButton* entry : finished->entries())
            EXPECT_GT(LayoutCheck::lightness(entry->palette().color(entry->backgroundRole()).rgb()), 200);
        EXPECT_TRUE(saveScreenshot(*finished, QStringLiteral("dashboard_batch_list") + suffix));
        // The list must be gone before the window takes the next size and the same tile is tapped
        // again.
        finished->close();
    }
}

TEST_F(DashboardViewTest, TheTablesStandSideBySideFrom1080Wide)
{
    ASSERT_TRUE(view);
    struct Case {
        int width;
        bool sideBySide;
    };
    for (const Case& c : {Case{1079, false}, Case{1080, true}, Case{1366, true}}) {
        window.resize(c.width, 768);
        QCoreApplication::processEvents();
        // The page fills the window's width, so the widths in the cases are also the widths on
        // which the layout decides; 1080 itself already counts as wide.
        EXPECT_EQ(view->width(), c.width);
        EXPECT_EQ(view->tablesSideBySide(), c.sideBySide) << c.width;
    }
}

TEST(DashboardPickerDialog, EnterTakesTheFirstMatchInNameOrder)
{
    QList<product_info> products{product("slab", QStringLiteral("Slab"), ProductType::sales, 1, 1),
                                 product("plate", QStringLiteral("Plate"), ProductType::sales, 1, 1),
                                 product("washer", QStringLiteral("Washer"), ProductType::purchase, 1, 1)};
    // The code must be set before the sort, since index 2 is Washer just in the order given above.
    products[2].code = QStringLiteral("AB_7");
    std::sort(products.begin(), products.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::optional<product_info> chosen;
    ProductPickerDialog dialog(products, [&](const product_info& p) { chosen = p; });
    dialog.show();
    EXPECT_EQ(dialog.list()->count(), 3);
    QTest::keyClicks(dialog.search(), QStringLiteral("ab"));
    QStringList shown;
    for (const product_info& p : dialog.shown())
        shown << p.name;
    // "ab" finds Slab through its name and Washer through its code AB_7, while Plate has it in
    // neither. Slab comes first by name, so Return takes it.
    EXPECT_EQ(shown, (QStringList{"Slab", "Washer"}));
    QTest::keyClick(dialog.search(), Qt::Key_Return);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->name, QStringLiteral("Slab"));
    EXPECT_FALSE(dialog.isVisible());
}

// The two dialogs' Close is the outlined second answer; the picker is a box of 500 by 500 that
// stays within a small window, and in it the arrows walk the controls one by one: the search,
// each product, then on to Close, and back.
TEST_F(DashboardViewTest, ThePickerIsABoxTheArrowsWalkAndBothDialogsCloseWithAnOutlinedButton)
{
    ASSERT_TRUE(view);
    pick(QStringLiteral("fra"));
    // Finds a button by its visible text, because the dialogs offer no accessor for it here; null
    // when there is none.
    const auto closeOf = [](QDialog* dialog) -> QPushButton* {
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Close"))
                return button;
        return nullptr;
    };
    BatchListDialog* batches = tapTile(1);
    ASSERT_TRUE(batches);
    QPushButton* closeBatches = closeOf(batches);
    ASSERT_TRUE(closeBatches);
    EXPECT_TRUE(closeBatches->property("outlined").toBool());
    batches->close();

    for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        QCoreApplication::processEvents();
        QSignalSpy shown(view->picker(), &DashboardSelectProduct::pickerShown);
        QTest::mouseClick(view->picker(), Qt::LeftButton);
        ASSERT_TRUE(!shown.isEmpty() || shown.wait());
        auto* dialog = qobject_cast<ProductPickerDialog*>(shown.at(0).at(0).value<QDialog*>());
        ASSERT_TRUE(dialog);
        QCoreApplication::processEvents();
        QPushButton* close = closeOf(dialog);
        ASSERT_TRUE(close);
        EXPECT_TRUE(close->property("outlined").toBool());
        QWidget* box = dialog->search()->parentWidget();
        EXPECT_GE(box->width(), 440) << "the box takes the dialog's width";
        // The lower bounds leave room for margins within 500 by 500, and at a window height of 600
        // the box may shrink further.
        EXPECT_GE(box->height(), size.height() >= 768 ? 440 : 380) << "the list fills the box's height";
        // A dialog's geometry is in screen coordinates, so the window's rectangle is mapped to the
        // screen before the two are compared.
        EXPECT_TRUE(QRect(window.mapToGlobal(QPoint(0, 0)), window.size()).contains(dialog->geometry()));
        EXPECT_EQ(LayoutCheck::faults(dialog, size), QStringList());
        saveScreenshot(*dialog, QStringLiteral("dashboard_picker_%1x%2").arg(size.width()).arg(size.height()));

        const int products = dialog->list()->count();
        ASSERT_GE(products, 2);
        // Sends the key to whatever has the focus at that moment and returns who has it
        // afterwards, so the calls below form one continuous walk.
        const auto focusAfter = [&](Qt::Key key) {
            UserInput::key(key, QApplication::focusWidget());
            return QApplication::focusWidget();
        };
        ASSERT_EQ(QApplication::focusWidget(), dialog->search());
        // The first Down leaves the search for row 0 and each further one moves a row on, so as
        // many presses as there are products end on the last row.
        for (int row = 0; row < products; ++row) {
            EXPECT_EQ(focusAfter(Qt::Key_Down), dialog->list());
            EXPECT_EQ(dialog->list()->currentRow(), row);
        }
        EXPECT_EQ(focusAfter(Qt::Key_Down), close) << "past the last product to the next control";
        dialog->list()->setFocus();
        // Starting from row 1 shows both meanings of Up: within the list it goes to row 0, and
        // from row 0 it leaves for the search.
        dialog->list()->setCurrentRow(1);
        EXPECT_EQ(focusAfter(Qt::Key_Up), dialog->list());
        EXPECT_EQ(dialog->list()->currentRow(), 0);
        EXPECT_EQ(focusAfter(Qt::Key_Up), dialog->search());
        EXPECT_EQ(focusAfter(Qt::Key_Up), close) << "before the search, the previous control";
        dialog->close();
        QCoreApplication::processEvents();
    }
}
