#include "app/database/models/preference_db.h"
#include "app/modules/clients/clients_openers.h"
#include "app/modules/inventory/documents_openers.h"
#include "app/modules/products/products_openers.h"
#include "app/modules/reports/controllers/date_wise_stock_report_controller.h"
#include "app/modules/reports/controllers/product_stock_report_controller.h"
#include "app/modules/reports/controllers/report_controller.h"
#include "app/modules/reports/controllers/report_texts.h"
#include "app/modules/reports/reports_openers.h"
#include "app/modules/reports/views/column_select.h"
#include "app/modules/reports/views/date_wise_stock_report.h"
#include "app/modules/reports/views/product_stock_report.h"
#include "app/modules/reports/views/report_select_product.h"
#include "app/modules/reports/views/report_view.h"
#include "app/domain/app_routes.h"
#include "app/domain/date_time_text.h"
#include "app/domain/inventory_records/doc_details.h"
#include "app/routes/app_window.h"
#include "app/widgets/hk_drawer_items.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "app/widgets/date_range_fields.h"
#include "app/widgets/date_range_picker.h"
#include "app/widgets/hk_date_picker.h"
#include "app/widgets/screens.h"
#include "app/widgets/pick_list_dialog.h"
#include "app/widgets/screen_requests.h"
#include "fixtures/app_screen.h"
#include "fixtures/eventually.h"
#include "fixtures/screen_driver.h"
#include "fixtures/layout_check.h"
#include "fixtures/themed_app.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/row_table_view.h"
#include "platform/widgets/top_message_bar.h"
#include "platform/widgets/table_column.h"
#include "stock_records.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace StockRecords;

namespace {

client_info client(const QString& name, ClientType type)
{
    client_info c;
    c.id = rid(name.left(6).remove(QLatin1Char(' ')).remove(QLatin1Char(',')));
    c.name = name;
    c.type = enumIndex(type);
    return c;
}

// The registers as a user reaches them, over a small store: an inward document from a supplier,
// a production batch of sofas, and two dispatches of it, one to a customer and one to nobody.
class ReportScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        downloads = useDownloads(store_);
        ClientsOpeners::installOpeners();
        ProductsOpeners::installOpeners();
        DocumentsOpeners::installOpeners();
        ReportsOpeners::installOpeners();
        const QDateTime now = QDateTime::currentDateTime();
        using S = Stages;
        Seed seed;
        seed.products = {sofa, plank};
        seed.clients = {supplier, customer};
        seed.document(QStringLiteral("in1"), DocTypes::inward, QStringLiteral("DC-1"), now.addSecs(-3600), supplier.id);
        const QString planks = seed.batch(QStringLiteral("T-1"), plank, QStringLiteral("in1"));
        seed.document(QStringLiteral("pr1"), DocTypes::internal, QStringLiteral("PR-1"), now.addSecs(-3000));
        const QString sofas = seed.batch(QStringLiteral("S-1"), sofa, QStringLiteral("pr1"));
        seed.statuses = {
            status(QStringLiteral("t1"), planks, now.addSecs(-3600), {S::purchaseStock, S::purchaseStock}, {2.5, 2.5}),
            status(QStringLiteral("s1"), sofas, now.addSecs(-3000), {S::saleFG, S::saleFG, S::saleFG}, {1, 1, 1}),
            status(QStringLiteral("s2"), sofas, now.addSecs(-2000), {S::saleDispatch, S::saleFG, S::saleFG}, {1, 1, 1}),
            status(QStringLiteral("s3"), sofas, now.addSecs(-1000), {S::saleDispatch, S::saleDispatch, S::saleFG},
                   {1, 1, 1}),
        };
        dispatch(seed, QStringLiteral("out1"), QStringLiteral("OUT-1"), now.addSecs(-2000), customer.id, sofas,
                 QStringLiteral("s2"), {1});
        dispatch(seed, QStringLiteral("out2"), QStringLiteral("OUT-2"), now.addSecs(-1000), std::nullopt, sofas,
                 QStringLiteral("s3"), {2});
        seed.statuses[3].note = QStringLiteral("Sent, by hand");
        seed.write(store_);
        await(PreferenceDB::instance().putString(
            Preferences::saleStages,
            QStringLiteral(
                R"([{"stage":3,"name":"Production"},{"stage":4,"name":"FG"},{"stage":10,"name":"Dispatch"}])")));

        AppScreen::showDashboard(window, 1366, 800);
        settle();
    }
    void TearDown() override
    {
        nav::Opener<ClientDetailsRequest>::install({});
        nav::Opener<ClientEditorRequest>::install({});
        nav::Opener<ClientRegisterRequest>::install({});
        nav::Opener<ProductEditorRequest>::install({});
        nav::Opener<ProductRegisterRequest>::install({});
        nav::Opener<ProductDetailsRequest>::install({});
        nav::Opener<DocumentDetailsRequest>::install({});
        nav::Opener<BatchHistoryRequest>::install({});
        nav::Opener<ProductStockRegisterRequest>::install({});
        nav::Opener<ChallanRegisterRequest>::install({});
        closeDialogs();
        nav::Navigator::instance().clear();
        rx::Registry::instance().reset();
        settle();
    }

    static void dispatch(Seed& seed, const QString& id, const QString& dcNo, const QDateTime& date,
                         std::optional<QString> clientId, const QString& batchId, const QString& statusId,
                         const QList<int>& pieces)
    {
        DocDetailsInventoryStatus moved;
        moved.add(rid(statusId), pieces);
        DocDetails details;
        details.add(batchId, moved);
        seed.document(id, DocTypes::outward, dcNo, date, std::move(clientId)).details = details.toJson();
    }

    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            store_.settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    static void closeDialogs()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
    }
    template <class Page>
    Page* current()
    {
        return qobject_cast<Page*>(nav::Navigator::instance().currentPage());
    }
    void choose(const QString& title)
    {
        AppScreen::chooseInDrawer(QStringLiteral("Register"), title);
        settle();
    }
    // Presses "Export" and reads the file back once it is written.
    QByteArray exported(QAbstractButton* button, const QString& fileName)
    {
        EXPECT_TRUE(button && button->isVisible());
        if (!button)
            return {};
        button->click();
        const QString path = downloads + QLatin1Char('/') + fileName;
        (void)eventually([&] { return QFile::exists(path); });
        return readFile(path);
    }
    // Clicks the first link found in the cell, as a user does.
    bool clickLink(nav::RowTableView* table, int row, int column)
    {
        const QRect cell = table->visualRect(table->model()->index(row, column));
        for (int y = cell.top(); y < cell.bottom(); ++y) {
            for (int x = cell.left(); x < cell.right(); x += 4) {
                if (!table->linkAt(QPoint(x, y)).isEmpty()) {
                    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(x + 2, y + 2));
                    return true;
                }
            }
        }
        return false;
    }
    // The words under the bar that say the unit of the figures, trimmed.
    static QString unitShown(QWidget* report)
    {
        for (QLabel* label : report->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("All values are in ")))
                return label->text().trimmed();
        return {};
    }
    QDialog* dialogOpened(const QString& title)
    {
        QDialog* dialog = ScreenDriver::waitForDialog(title, 5000);
        settle();
        return dialog;
    }

    EncryptedStore store_;
    QString downloads;
    std::optional<SignedInUser> user{std::in_place, 0, QJsonObject{}}; // the owner
    AppWindow window;
    const product_info sofa =
        product(QStringLiteral("Sofa Deluxe, Teak"), QStringLiteral("S_001"), ProductType::sales, 1, 10);
    const product_info plank = product(QStringLiteral("Teak Plank"), QStringLiteral("P_001"), ProductType::purchase, 2);
    const client_info supplier = client(QStringLiteral("Shah Timber"), ClientType::supplier);
    const client_info customer = client(QStringLiteral("Asha, Homes"), ClientType::customer);
};

TEST_F(ReportScreensTest, TheProductsRouteShowsTheRegisterWithTheChosenColumnsAndExportsThem)
{
    nav::Navigator::instance().offAllNamed(AppRoutes::products);
    auto* page = current<ProductStockReport>();
    ASSERT_TRUE(page);
    const auto controller = page->controller();
    ASSERT_TRUE(eventually([&] { return !controller->isLoading() && page->table()->rowCount() == 1; }));
    nav::RowTableView* table = page->table();
    EXPECT_EQ(table->text(0, 0), sofa.name);
    ASSERT_GE(controller->allSaleStages.size(), 2);
    const StageEntry first = controller->allSaleStages.at(0);
    const StageEntry second = controller->allSaleStages.at(1);
    EXPECT_EQ(table->headerText(3), first.name); // every sale stage at first
    // Under each stage's heading a second row of three boxes; the figures stand in three boxes too.
    const QStringList boxes{"Opening\nStock", "Produced\nStock", "Current\nStock"};
    EXPECT_EQ(table->model()->headerData(3, Qt::Horizontal, nav::TableRoles::boxes).toStringList(), boxes);
    EXPECT_TRUE(table->model()->headerData(2, Qt::Horizontal, nav::TableRoles::boxes).toStringList().isEmpty());
    EXPECT_EQ(table->model()->index(0, 3).data(nav::TableRoles::boxes).toStringList().size(), 3);
    EXPECT_GT(table->horizontalHeader()->height(), 2 * table->horizontalHeader()->fontMetrics().height());
    saveScreenshot(window, QStringLiteral("report_product_stock_register"));

    ASSERT_TRUE(page->columnsButton()->isVisible());
    page->columnsButton()->click();
    auto* columns = qobject_cast<ColumnSelect*>(dialogOpened(QStringLiteral("Select Column")));
    ASSERT_TRUE(columns);
    ASSERT_TRUE(columns->box(first.name) && columns->box(first.name)->isChecked());
    saveScreenshot(*columns, QStringLiteral("report_select_column"));
    // Unticked and ticked again: the stage leaves the table at once and comes back last.
    columns->box(first.name)->click();
    EXPECT_EQ(table->headerText(3), second.name);
    columns->box(first.name)->click();
    const int stageColumns = int(controller->selectedColumns.size());
    EXPECT_EQ(table->headerText(3 + stageColumns - 1), first.name);
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::stockReportColumns)),
              std::nullopt); // stored on "Done" only
    columns->doneButton()->click();
    settle();
    EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Select Column")));
    const std::optional<QString> stored = await(PreferenceDB::instance().getString(Preferences::stockReportColumns));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->startsWith(QLatin1Char('[') + QString::number(enumIndex(second.stage)) + QLatin1Char(',')));
    EXPECT_TRUE(stored->endsWith(QLatin1Char(',') + QString::number(enumIndex(first.stage)) + QLatin1Char(']')));

    // The file has the shown columns in their order; the search narrows the table, not the file.
    QTest::keyClicks(page->findChild<QLineEdit*>(), QStringLiteral("nothing"));
    EXPECT_EQ(table->rowCount(), 0);
    const QByteArray csv = exported(ScreenDriver::button(page, QStringLiteral("Export")), controller->csvFileName());
    const QList<QByteArray> lines = csv.split('\n');
    ASSERT_EQ(lines.size(), 3) << csv.toStdString();
    EXPECT_TRUE(lines.at(0).startsWith("Product Name,Product Code,Opening Stock Box,Opening Stock (Pkg),,,"
                                       + second.name.toUtf8()));
    EXPECT_TRUE(lines.at(0).endsWith(first.name.toUtf8() + ",,,,Closing Stock,Closing Stock (Pkg)\r"));
    EXPECT_TRUE(lines.at(2).startsWith("\"Sofa Deluxe, Teak\",S_001,")) << lines.at(2).toStdString();

    // Sales only: the purchase side has no columns to choose.
    ScreenDriver::button(page, QStringLiteral("Purchase"))->click();
    EXPECT_FALSE(page->columnsButton()->isVisible());
}

TEST_F(ReportScreensTest, TheStockRegistersDateFieldsFollowTheChosenMonthAndNameItsExport)
{
    nav::Navigator::instance().offAllNamed(AppRoutes::products);
    auto* page = current<ProductStockReport>();
    ASSERT_TRUE(page);
    const auto controller = page->controller();
    ASSERT_TRUE(eventually([&] { return !controller->isLoading() && page->table()->rowCount() == 1; }));
    // Each drop-down by the caption shown with it.
    const auto combo = [page](const char* caption) -> QComboBox* {
        for (QLabel* label : page->findChildren<QLabel*>())
            if (label->text() == QLatin1String(caption))
                return qobject_cast<QComboBox*>(label->buddy());
        return nullptr;
    };
    QComboBox* range = combo("Select Range");
    QComboBox* month = combo("Month");
    ASSERT_TRUE(range && month);
    const QString year = QString::number(controller->startDate().date().year());

    // Month Wise, March, then back to Date Wise: the fields show the period the register holds.
    range->setFocus();
    QTest::keyClick(range, Qt::Key_Home);
    ASSERT_TRUE(month->isVisible());
    month->setFocus();
    QTest::keyClick(month, Qt::Key_Home);
    QTest::keyClick(month, Qt::Key_Down);
    QTest::keyClick(month, Qt::Key_Down);
    EXPECT_EQ(month->currentText(), QStringLiteral("03"));
    range->setFocus();
    QTest::keyClick(range, Qt::Key_End);
    const QList<HKDatePicker*> fields = page->findChildren<HKDatePicker*>();
    ASSERT_EQ(fields.size(), 2);
    ASSERT_TRUE(fields.at(0)->isVisible());
    EXPECT_EQ(fields.at(0)->field()->text(), QStringLiteral("01-03-") + year);
    EXPECT_EQ(fields.at(1)->field()->text(), QStringLiteral("31-03-") + year);
    const QString name = QStringLiteral("01-03-%1to31-03-%1(sales).csv").arg(year);
    EXPECT_EQ(controller->csvFileName(), name);
    EXPECT_FALSE(exported(ScreenDriver::button(page, QStringLiteral("Export")), name).isEmpty());

    // Tapping the chosen side keeps it chosen.
    QAbstractButton* sales = ScreenDriver::button(page, QStringLiteral("Sales"));
    QAbstractButton* purchase = ScreenDriver::button(page, QStringLiteral("Purchase"));
    ASSERT_TRUE(sales && purchase);
    QTest::mouseClick(sales, Qt::LeftButton);
    EXPECT_TRUE(sales->isChecked());
    EXPECT_FALSE(purchase->isChecked());
    EXPECT_EQ(controller->reportType(), ProductType::sales);
    QTest::mouseClick(purchase, Qt::LeftButton);
    EXPECT_TRUE(purchase->isChecked());
    EXPECT_FALSE(sales->isChecked());
}

TEST_F(ReportScreensTest, TheChallanRangeIsPickedOnOneCalendarAndTakesInTheWholeLastDay)
{
    nav::Navigator::instance().offAllNamed(AppRoutes::report);
    auto* page = current<ReportView>();
    ASSERT_TRUE(page);
    const auto controller = page->controller();
    ASSERT_TRUE(eventually([&] { return !controller->isLoading() && page->table()->rowCount() == 1; }));
    const QDate day = controller->reportRows.at(0).doc.inventoryDate.toLocalTime().date();
    DateRangeFields* range = page->rangeFields();
    EXPECT_EQ(range->startField()->text(), QStringLiteral("01-Jan-2023"));
    EXPECT_EQ(range->endField()->text(), DateTimeText::listDate(controller->endDate()));
    EXPECT_TRUE(range->startField()->isReadOnly());
    EXPECT_TRUE(range->endField()->isReadOnly());

    // Either field opens the one picker; the document's day chosen as first and last day.
    DateRangePicker* picker = nullptr;
    QObject::connect(range, &DateRangeFields::pickerShown, range, [&](DateRangePicker* shown) { picker = shown; });
    range->endField()->setFocus();
    QTest::keyClick(range->endField(), Qt::Key_Space);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(3000, 1, 1));
    EXPECT_EQ(picker->first(), QDate(2023, 1, 1));
    picker->calendar()->setSelectedDate(day);
    auto* days = picker->calendar()->findChild<QAbstractItemView*>();
    ASSERT_TRUE(days);
    days->setFocus();
    QTest::keyClick(days, Qt::Key_Return);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_EQ(picker->first(), day);
    EXPECT_EQ(picker->last(), day);
    QTest::mouseClick(picker->okayButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(controller->startDate(), QDateTime(day, QTime(0, 0)));
    EXPECT_EQ(controller->endDate(), QDateTime(day, QTime(0, 0)));
    EXPECT_EQ(range->startField()->text(), DateTimeText::listDate(QDateTime(day, QTime(0, 0))));
    EXPECT_EQ(range->endField()->text(), range->startField()->text());

    // The range ends at 00:00 of the day, yet the day's document, entered later that day, is listed.
    ScreenDriver::button(page, QStringLiteral("Go"))->click();
    ASSERT_TRUE(eventually([&] { return !controller->isLoading() && page->table()->rowCount() == 1; }));
    EXPECT_EQ(page->table()->text(0, ReportView::challanNo), QStringLiteral("DC-1"));

    // The day before lists nothing; cancelling the picker changes nothing.
    controller->setRange(day.addDays(-1), day.addDays(-1));
    await(controller->getData());
    EXPECT_EQ(page->table()->rowCount(), 0);
    QTest::mouseClick(range->startField(), Qt::LeftButton);
    ASSERT_TRUE(picker && picker->isVisible());
    QTest::keyClick(picker, Qt::Key_Escape);
    settle();
    EXPECT_EQ(controller->startDate(), QDateTime(day.addDays(-1), QTime(0, 0)));
}

TEST_F(ReportScreensTest, AMissingDocumentIsAnErrorAtTheTopOfTheWindow)
{
    Screens::open(DocumentDetailsRequest{QStringLiteral("no-such-document")});
    ASSERT_TRUE(eventually([&] { return window.topMessage()->isVisible(); }));
    EXPECT_EQ(window.topMessage()->title(), QStringLiteral("Error"));
    EXPECT_TRUE(window.topMessage()->titleLabel()->font().bold());
    EXPECT_EQ(window.topMessage()->text(), QStringLiteral("Document not found"));
    EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Document Details")));
}

TEST_F(ReportScreensTest, ARegisterRowOpensItsDateReportWhoseProductIsPickedByKeyboard)
{
    nav::Navigator::instance().offAllNamed(AppRoutes::products);
    auto* page = current<ProductStockReport>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(eventually([&] { return !page->controller()->isLoading() && page->table()->rowCount() == 1; }));
    page->table()->setFocus();
    ASSERT_TRUE(page->table()->selectRow(sofa.id));
    QTest::keyClick(page->table(), Qt::Key_Return);
    auto* report = current<DateWiseStockReport>();
    ASSERT_TRUE(report);
    ASSERT_TRUE(eventually(
        [&] { return report->table()->rowCount() > 0 && QApplication::focusWidget() == report->productButton(); }));
    EXPECT_EQ(report->productButton()->text(), sofa.name);
    EXPECT_TRUE(report->columnsButton()->isVisible());
    EXPECT_TRUE(report->table()->isVisible()); // not the spinner once computed
    saveScreenshot(window, QStringLiteral("report_date_stock_report"));

    const QString sofaUnit = unitShown(report);
    EXPECT_EQ(sofaUnit, QStringLiteral("All values are in ") + ReportTexts::defaultUnitName(sofa.baseUnit));
    PickListDialog* picker = nullptr;
    QObject::connect(report->productButton(), &ReportSelectProduct::pickerShown, report,
                     [&](PickListDialog* shown) { picker = shown; });
    QTest::keyClick(report->productButton(), Qt::Key_Space);
    ASSERT_TRUE(eventually([&] { return picker != nullptr; }));
    QApplication::setActiveWindow(picker);
    EXPECT_EQ(picker->title(), QStringLiteral("Select Product"));
    EXPECT_EQ(picker->list()->count(), 2); // both types, by name
    EXPECT_EQ(QApplication::focusWidget(), picker->search());
    saveScreenshot(*picker, QStringLiteral("report_date_select_product"));
    ScreenDriver::type(QStringLiteral(" _00 ")); // the codes, trimmed
    EXPECT_EQ(picker->list()->count(), 2);
    picker->search()->clear();
    ScreenDriver::type(QStringLiteral("PLANK"));
    ASSERT_EQ(picker->list()->count(), 1);
    ScreenDriver::press(Qt::Key_Return);
    settle();
    EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Select Product")));
    EXPECT_EQ(report->productButton()->text(), plank.name);
    EXPECT_FALSE(report->columnsButton()->isVisible());
    EXPECT_TRUE(report->controller()->purchaseRows.isEmpty()); // the figures wait for "Go"
    // Until then the sofa's figures are still told in the sofa's unit, not in the plank's.
    EXPECT_EQ(unitShown(report), sofaUnit);

    ScreenDriver::button(report, QStringLiteral("Go"))->click();
    const auto controller = report->controller();
    ASSERT_TRUE(eventually([&] { return !controller->purchaseRows.isEmpty(); }));
    EXPECT_EQ(unitShown(report), QStringLiteral("All values are in ") + ReportTexts::defaultUnitName(plank.baseUnit));
    EXPECT_NE(sofaUnit, unitShown(report));
    const QByteArray csv = exported(ScreenDriver::button(report, QStringLiteral("Export")), controller->csvFileName());
    EXPECT_TRUE(csv.startsWith("Date,Opening Stock,Inwards,Outwards,Closing Stock\r\n")) << csv.toStdString();
    EXPECT_TRUE(csv.contains(",0.0,5.0,0.0,5.0")) << csv.toStdString();
}

TEST_F(ReportScreensTest, TheReportRouteShowsTheInwardRegisterWhoseCellsOpenTheirDialogs)
{
    nav::Navigator::instance().offAllNamed(AppRoutes::report);
    auto* page = current<ReportView>();
    ASSERT_TRUE(page);
    nav::RowTableView* table = page->table();
    ASSERT_TRUE(eventually([&] { return !page->controller()->isLoading() && table->rowCount() == 1; }));
    EXPECT_EQ(table->headerText(ReportView::client), QStringLiteral("Supplier"));
    EXPECT_EQ(table->text(0, ReportView::client), supplier.name);
    EXPECT_EQ(table->text(0, ReportView::challanNo), QStringLiteral("DC-1"));
    EXPECT_EQ(table->text(0, ReportView::batch), QStringLiteral(" T-1"));
    saveScreenshot(window, QStringLiteral("report_challan_register_inward"));

    // Each link opens its own dialog; the date, which is no link, opens the document.
    const QList<std::pair<int, QString>> links{{ReportView::client, QStringLiteral("Client Documents")},
                                               {ReportView::challanNo, QStringLiteral("Document Details")},
                                               {ReportView::items, QStringLiteral("Product Details")},
                                               {ReportView::batch, QStringLiteral("Batch History")}};
    for (const auto& [column, title] : links) {
        ASSERT_TRUE(clickLink(table, 0, column)) << title.toStdString();
        EXPECT_TRUE(dialogOpened(title)) << title.toStdString();
        closeDialogs();
        settle();
    }
    // A clicked row is selected; its links stay readable on the highlight.
    table->selectRow(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(LayoutCheck::unreadableWords(&window), QStringList());
    EXPECT_TRUE(table->linkAt(table->visualRect(table->model()->index(0, ReportView::date)).center()).isEmpty());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, ReportView::date)).center());
    EXPECT_TRUE(dialogOpened(QStringLiteral("Document Details")));
    closeDialogs();
    settle();

    const QByteArray csv = exported(page->exportButton(), page->controller()->csvFileName());
    EXPECT_EQ(csv,
              "Date,Challan Number,Client Name,Note,Product,Quantity,Unit Value,Unit,Total Quantity\r\n"
                  + ReportTexts::day(page->controller()->reportRows.at(0).doc.inventoryDate).toUtf8()
                  + ",DC-1,Shah Timber,,Teak Plank,2,2.50,"
                  + ReportController::unitName(page->controller()->reportRows.at(0).items.at(0)).toUtf8() + ",5.00");
}

// On a laptop's and on the smallest window: every column of the register can be scrolled to,
// and the dialogs its links open fit the window and can be read whole.
TEST_F(ReportScreensTest, TheRegisterAndTheDialogsOfItsCellsAreReachedWholeAt1366And800)
{
    const ThemedApp theme;
    for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        nav::Navigator::instance().offAllNamed(AppRoutes::report);
        auto* page = current<ReportView>();
        ASSERT_TRUE(page);
        nav::RowTableView* table = page->table();
        ASSERT_TRUE(eventually([&] { return !page->controller()->isLoading() && table->rowCount() == 1; }));
        QTest::qWait(20);
        QCoreApplication::processEvents();
        EXPECT_EQ(LayoutCheck::faults(&window, size), QStringList());
        // The last column, the batch, comes into view when scrolled to.
        table->scrollTo(table->model()->index(0, ReportView::batch));
        const QRect batch = table->visualRect(table->model()->index(0, ReportView::batch));
        EXPECT_TRUE(table->viewport()->rect().contains(batch)) << batch.x() << "+" << batch.width();
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        saveScreenshot(window, QStringLiteral("challan_register") + suffix);
        table->scrollTo(table->model()->index(0, 0));

        for (const auto& [column, title] :
             QList<std::pair<int, QString>>{{ReportView::challanNo, QStringLiteral("Document Details")},
                                            {ReportView::items, QStringLiteral("Product Details")},
                                            {ReportView::batch, QStringLiteral("Batch History")}}) {
            table->scrollTo(table->model()->index(0, column));
            QApplication::setActiveWindow(&window); // the dialogs size themselves by the active window
            ASSERT_TRUE(clickLink(table, 0, column)) << title.toStdString();
            QDialog* dialog = dialogOpened(title);
            ASSERT_TRUE(dialog) << title.toStdString();
            QTest::qWait(20);
            settle();
            EXPECT_EQ(LayoutCheck::faults(dialog, size), QStringList()) << title.toStdString();
            saveScreenshot(*dialog, QString(title).replace(QLatin1Char(' '), QLatin1Char('_')).toLower() + suffix);
            closeDialogs();
            settle();
        }
    }
}

TEST_F(ReportScreensTest, TheOutwardRegisterListsCustomersAndExportsNoClientAsNA)
{
    choose(QStringLiteral("Challan Register(Outward)"));
    auto* page = current<ReportView>();
    ASSERT_TRUE(page);
    nav::RowTableView* table = page->table();
    ASSERT_TRUE(eventually([&] { return !page->controller()->isLoading() && table->rowCount() == 2; }));
    EXPECT_EQ(page->controller()->title(), QStringLiteral("Sales Report"));
    EXPECT_EQ(table->headerText(ReportView::client), QStringLiteral("Customer"));
    EXPECT_EQ(table->text(0, ReportView::client), customer.name);
    EXPECT_EQ(table->text(1, ReportView::client), QStringLiteral("-"));
    EXPECT_TRUE(table->linkAt(table->visualRect(table->model()->index(1, ReportView::client)).center()).isEmpty());
    EXPECT_EQ(table->text(0, ReportView::items),
              QStringLiteral("1 x Sofa Deluxe, Te... 1.0 ")
                  + ReportController::unitName(page->controller()->reportRows.at(0).items.at(0)));
    saveScreenshot(window, QStringLiteral("report_challan_register_outward"));

    const QString day0 = ReportTexts::day(page->controller()->reportRows.at(0).doc.inventoryDate);
    const QString day1 = ReportTexts::day(page->controller()->reportRows.at(1).doc.inventoryDate);
    const QString unit = ReportController::unitName(page->controller()->reportRows.at(0).items.at(0));
    const QByteArray csv = exported(page->exportButton(), page->controller()->csvFileName());
    EXPECT_EQ(QString::fromUtf8(csv),
              QStringLiteral("Date,Challan Number,Client Name,Note,Product,Quantity,Unit Value,Unit,Total Quantity\r\n"
                             "%1,OUT-1,\"Asha, Homes\",,\"Sofa Deluxe, Teak\",1,1.00,%3,1.00\r\n"
                             "%2,OUT-2,N/A,\"Sent, by hand\",\"Sofa Deluxe, Teak\",1,1.00,%3,1.00")
                  .arg(day0, day1, unit));
}

// The other entries of the drawer's "Register" group open their registers as new pages.
TEST_F(ReportScreensTest, TheDrawerOpensTheInwardAndTheStockRegisters)
{
    choose(QStringLiteral("Challan Register(Inward)"));
    auto* inward = current<ReportView>();
    ASSERT_TRUE(inward);
    ASSERT_TRUE(eventually([&] { return !inward->controller()->isLoading() && inward->table()->rowCount() == 1; }));
    EXPECT_EQ(inward->controller()->title(), QStringLiteral("Purchase Report"));

    choose(QStringLiteral("Product Stock Register"));
    auto* stock = current<ProductStockReport>();
    ASSERT_TRUE(stock);
    ASSERT_TRUE(eventually([&] { return !stock->controller()->isLoading() && stock->table()->rowCount() == 1; }));
    EXPECT_EQ(stock->table()->text(0, 0), sofa.name);
}

} // namespace
