/*
 * Checks the stock and challan reports from the bare computation up to the exported CSV file. The
 * computation tests build status histories in memory and compare the figures with values worked
 * out by hand. The register tests seed a store, let a controller load from it on the worker, and
 * then compare its rows and the file it exports. Controller calls that return a task are awaited
 * before their result is read, and recorded prompts stand for the user's answers and the messages
 * shown.
 */
#include "app/database/models/preference_db.h"
#include "app/modules/products/products_fixture.h"
#include "app/modules/reports/controllers/csv_text.h"
#include "app/modules/reports/controllers/date_wise_stock_report_controller.h"
#include "app/modules/reports/controllers/product_stock_report_controller.h"
#include "app/modules/reports/controllers/report_controller.h"
#include "app/modules/reports/controllers/report_export.h"
#include "app/modules/reports/controllers/stock_computation.h"
#include "fixtures/eventually.h"
#include "fixtures/user_input.h"
#include "stock_records.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace StockRecords;

namespace {

struct CsvCase {
    QString field;
    QString written;
};

// A quote inside a field is doubled and the whole field is then wrapped in quotes. A comma, a
// quote, a line feed or a carriage return alone is enough to need this; outer spaces and non-ASCII
// letters are not.
TEST(CsvText, QuotesOnlyFieldsThatNeedItAndSeparatesRecordsByCrLf)
{
    const QList<CsvCase> cases{
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QString()},
        {QStringLiteral("Shah, Sons"), QStringLiteral("\"Shah, Sons\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("carriage\rreturn"), QStringLiteral("\"carriage\rreturn\"")},
        {QStringLiteral(" spaced "), QStringLiteral(" spaced ")},
        {QStringLiteral("ünïcode ₹"), QStringLiteral("ünïcode ₹")},
    };
    for (const CsvCase& c : cases)
        EXPECT_EQ(CsvText::field(c.field), c.written) << c.field.toStdString();
    // CRLF stands between records only, so the last one has no line end, and an empty last field
    // leaves just its comma.
    EXPECT_EQ(CsvText::text({{"a", "b,c"}, {"d", ""}}), QStringLiteral("a,\"b,c\"\r\nd,"));
    EXPECT_EQ(CsvText::text({}), QString());
}

// One day of a sale product: piece 1 goes to finished goods, back to production and to finished
// goods again, piece 2 is dispatched.
TEST(StockComputation, APieceCountsOncePerColumnStagePerDayAndAtEveryChangeElsewhere)
{
    // The package multiplier of 10 does not enter the figures expected below: each piece counts
    // with its measure of 1.
    const product_info sofa = product(QStringLiteral("Sofa"), QStringLiteral("S_001"), ProductType::sales, 1, 10);
    const QString batch = rid(QStringLiteral("b1"));
    using S = Stages;
    // Each row gives the state of the whole batch, so a movement is found by comparing a piece
    // with its entry in the row before. On 2 March piece 1 goes FG, production, FG, and piece 2
    // goes FG, dispatch, FG, dispatch. That makes four entries into FG but two counted, one per
    // piece, while both dispatches count.
    const ProductStockHistory history = ProductStockHistory::of({}, {
        status(QStringLiteral("s1"), batch, at(2025, 3, 1, 9), {S::saleProduction, S::saleProduction}, {1, 1}),
        status(QStringLiteral("s2"), batch, at(2025, 3, 2, 9), {S::saleFG, S::saleFG}, {1, 1}),
        status(QStringLiteral("s3"), batch, at(2025, 3, 2, 10), {S::saleProduction, S::saleFG}, {1, 1}),
        status(QStringLiteral("s4"), batch, at(2025, 3, 2, 11), {S::saleFG, S::saleDispatch}, {1, 1}),
        status(QStringLiteral("s5"), batch, at(2025, 3, 2, 23, 59, 30), {S::saleFG, S::saleFG}, {1, 1}),
        status(QStringLiteral("s6"), batch, at(2025, 3, 2, 23, 59, 40), {S::saleFG, S::saleDispatch}, {1, 1}),
    });
    // The order here fixes the indexes used below: stageItems 0 is production and 1 is finished
    // goods.
    const QList<StageEntry> columns{StageEntry::of(S::saleProduction, QStringLiteral("Production")),
                                    StageEntry::of(S::saleFG, QStringLiteral("FG"))};
    const StockPeriod period{QDate(2025, 3, 1), QDate(2025, 3, 3)};
    const ProductStockFigures report = StockComputation::compute(sofa, history, period, columns, true);

    // An assertion that stops the test, since the at() calls below would reach past the end of a
    // shorter list.
    ASSERT_EQ(report.stockSaleItems.size(), 2); // the 3rd saw nothing
    const StageReportSaleStockItem first = report.stockSaleItems.at(0);
    EXPECT_EQ(first.opening, 0);
    EXPECT_EQ(first.stageItems.at(0).stock, 2.0); // both pieces start in production
    EXPECT_EQ(first.stageItems.at(1).stock, 0.0);
    // Closing stays 0 although two pieces are in production: in these figures it follows the
    // finished goods.
    EXPECT_EQ(first.closing, 0);
    const StageReportSaleStockItem second = report.stockSaleItems.at(1);
    EXPECT_EQ(second.opening, 0);
    EXPECT_EQ(second.stageItems.at(0).stock, 1.0); // piece 1 back into production, once
    EXPECT_EQ(second.stageItems.at(1).stock, 2.0); // each piece into finished goods, once
    EXPECT_EQ(second.closing, 1); // the 23:59:40 row belongs to the day
    // Dispatch is no column: counted at each of its two changes, after the columns.
    const QList<StageStockItem>& totals = report.saleStockTotal.stageItems;
    // Two columns plus the one other stage that saw a change.
    ASSERT_EQ(totals.size(), 3);
    EXPECT_EQ(totals.at(2).stage, S::saleDispatch);
    EXPECT_EQ(totals.at(2).stock, 2.0);
    EXPECT_EQ(totals.at(1).stock, 2.0);
    EXPECT_EQ(report.saleStockTotal.closing, 1);

    // The register row is made from the figures already computed, so its finished goods total
    // repeats the 2 moved in and the 1 left at closing.
    const ReportProductTotal row = StockComputation::registerRow(sofa, report);
    EXPECT_EQ(row.stageTotal(S::saleFG).closingAtStage, 1.0);
    EXPECT_EQ(row.stageTotal(S::saleFG).movedIn, 2.0);
    // A stage no piece ever entered yields a total with nothing but its stage set, not an error.
    EXPECT_EQ(row.stageTotal(S::saleStore1), StageReportTotal{S::saleStore1});
}

// On 1 March the measure goes 4, 7, 6: 3 in and 1 out, where netting would show only 2 in. The
// closing figure is 4 + 3 - 1 = 6.
TEST(StockComputation, RisesAndFallsOfOneDayAreNotNettedAndUnreadableRowsFailTheProduct)
{
    const product_info rod = product(QStringLiteral("Rod"), QStringLiteral("P_001"), ProductType::purchase, 4);
    const QString batch = rid(QStringLiteral("b1"));
    // The state before the period gives the opening stock of 4 and the base for the first
    // difference.
    const QList<inventory_status_info> before{
        status(QStringLiteral("s0"), batch, at(2025, 2, 1), {Stages::purchaseStock}, {4})};
    // Not const, because one row is spoiled further down to provoke the failure.
    QList<inventory_status_info> during{
        status(QStringLiteral("s1"), batch, at(2025, 3, 1, 9), {Stages::purchaseStock}, {7}),
        status(QStringLiteral("s2"), batch, at(2025, 3, 1, 10), {Stages::purchaseStock}, {6}),
        status(QStringLiteral("s3"), batch, at(2025, 3, 2, 10), {Stages::purchaseStaging}, {6})};
    const StockPeriod period{QDate(2025, 3, 1), QDate(2025, 3, 2)};
    const ProductStockFigures report =
        StockComputation::compute(rod, ProductStockHistory::of(before, during), period, {}, true);
    ASSERT_EQ(report.stockPurchaseItems.size(), 1); // a move with unchanged measures is no movement
    // The figures are opening, inwards, outwards and closing, in that order after the date.
    EXPECT_EQ(report.stockPurchaseItems.at(0), (StageReportPurchaseStockItem{QDate(2025, 3, 1), 4, 3, 1, 6}));
    EXPECT_EQ(report.purchaseTotal, (ReportPurchaseTotal{4, 3, 1, 6}));

    // The word in the list is no number, so the measures of s2 cannot be read. The check covers
    // building the history as well as computing, so the exception may come from either step.
    during[1].unitValue = QStringLiteral("[six]");
    EXPECT_THROW(StockComputation::compute(rod, ProductStockHistory::of(before, during), period, {}, true),
                 std::invalid_argument);
}

// The time zone of the process for one test: the days of a report are local days.
class LocalZone {
public:
    // The old value is read in the initialiser, before the body overwrites it. tzset then makes
    // the C library take up the new zone for local time conversions.
    explicit LocalZone(const char* zone) : m_saved(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        qputenv("TZ", m_saved);
        tzset();
    }

private:
    QByteArray m_saved;
};

// Rows read from the store carry UTC instants, rows built here local ones; either way a row
// counts on its local day, on the edges of days and around the night the clocks go forward.
TEST(StockComputation, RowsCountOnTheirLocalDayAlsoWhenTheClocksChange)
{
    // Must come before the first call of at(), which builds local times: the rows have to be made
    // in the zone they are counted in.
    const LocalZone berlin("Europe/Berlin"); // 30 March 2025: 02:00 becomes 03:00
    const product_info rod = product(QStringLiteral("Rod"), QStringLiteral("P_001"), ProductType::purchase, 4);
    const QString batch = rid(QStringLiteral("b1"));
    // A one-piece batch whose measure is the only thing that changes from row to row.
    const auto row = [&](const char* id, const QDateTime& date, double measure) {
        return status(QLatin1String(id), batch, date, {Stages::purchaseStock}, {measure});
    };
    const QList<inventory_status_info> before{row("s0", at(2025, 3, 27, 12), 10)};
    // Each row raises the measure by exactly 1, so the inwards figure of a day equals the number
    // of rows that fell on it: 2 on the 29th, 3 on the 30th and 1 on the 31st.
    QList<inventory_status_info> during{row("s1", at(2025, 3, 29, 0), 11),  row("s2", at(2025, 3, 29, 23, 59, 59), 12),
                                        row("s3", at(2025, 3, 30, 0), 13),  row("s4", at(2025, 3, 30, 3, 0), 14),
                                        row("s5", at(2025, 3, 30, 23, 59, 59), 15), row("s6", at(2025, 3, 31, 0), 16)};
    const ProductStockHistory local = ProductStockHistory::of(before, during);
    // The instants stay the same but their UTC dates do not: midnight of 30 March in Berlin is
    // 23:00 UTC on the 29th, and midnight of the 31st is 22:00 UTC on the 30th. Grouping by the
    // UTC date would move those rows a day back.
    for (inventory_status_info& r : during)
        r.date = r.date.toUTC();
    const ProductStockHistory utc = ProductStockHistory::of(before, during);
    const StockPeriod period{QDate(2025, 3, 28), QDate(2025, 3, 31)};

    const ProductStockFigures figures = StockComputation::compute(rod, local, period, {}, true);
    // 28 March is in the period but has no row, so it is not listed.
    EXPECT_EQ(figures.stockPurchaseItems,
              (QList<StageReportPurchaseStockItem>{{QDate(2025, 3, 29), 10, 2, 0, 12},
                                                   {QDate(2025, 3, 30), 12, 3, 0, 15},
                                                   {QDate(2025, 3, 31), 15, 1, 0, 16}}));
    EXPECT_EQ(StockComputation::compute(rod, utc, period, {}, true), figures);
}

// Seeds one purchase product with two batches, whose March comes to 20 opening, 15 in, 3.5 out and
// 31.5 closing. The tests below rely on these numbers, so a change to a seeded row changes their
// expected rows and files too.
class StockRegisterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        downloads = useDownloads(store);
        Seed seed;
        seed.products = {rod};
        // The batch may come before its document because both derive the same id from the name d0.
        const QString old = seed.batch(QStringLiteral("R-OLD"), rod, QStringLiteral("d0"));
        seed.document(QStringLiteral("d0"), DocTypes::inward, QStringLiteral("DC-0"), at(2025, 2, 20));
        const QString fresh = seed.batch(QStringLiteral("R-NEW"), rod, QStringLiteral("d1"));
        seed.document(QStringLiteral("d1"), DocTypes::inward, QStringLiteral("DC-1"), at(2025, 3, 5));
        using S = Stages;
        // Every row repeats all pieces of its batch, also the unchanged ones. On 12 March only the
        // second piece falls, from 10 to 6.5, which is the 3.5 out. If the deleted row of 20 March
        // counted, it would take out another 15.
        seed.statuses = {
            // 20.0 in stock before March.
            status(QStringLiteral("old1"), old, at(2025, 2, 20), {S::purchaseStock, S::purchaseStock}, {10, 10}),
            // 5 March: 15.0 received.
            status(QStringLiteral("new1"), fresh, at(2025, 3, 5),
                   {S::purchaseStock, S::purchaseStock, S::purchaseStock}, {5, 5, 5}),
            // 12 March: a production consumes 3.5 of the old batch.
            status(QStringLiteral("old2"), old, at(2025, 3, 12, 15), {S::purchaseStock, S::purchaseStock}, {10, 6.5}),
            // 20 March: a consumption later deleted moves nothing.
            status(QStringLiteral("new2"), fresh, at(2025, 3, 20),
                   {S::purchaseStock, S::purchaseStock, S::purchaseStock}, {0, 0, 0}, ActionTypes::delete_),
            // April lies outside the month.
            status(QStringLiteral("old3"), old, at(2025, 4, 1), {S::purchaseStock, S::purchaseStock}, {1, 1}),
        };
        seed.write(store);
    }

    // Declared first and so destroyed last, after the members that follow it.
    EncryptedStore store;
    // Tests set answer before the call that may ask, then read the recorded questions and
    // messages.
    RecordingPrompts prompts;
    QString downloads;
    // The slash in the code is deliberate: the date report puts the code into its file name.
    const product_info rod = product(QStringLiteral("Steel Rod"), QStringLiteral("P/001"), ProductType::purchase, 4);
};

TEST_F(StockRegisterTest, AMonthOfPurchasesExportsTheFiguresWorkedOutByHand)
{
    ProductStockReportController controller;
    // Type and range have to be set before the fetch, which reads them to choose products and
    // days.
    controller.reportType.set(ProductType::purchase);
    controller.setRangeType(ReportDateRangeType::month);
    controller.setMonth(3);
    controller.setYear(2025);
    await(controller.fetchStockReport());
    ASSERT_EQ(controller.productTotals.size(), 1);
    // 20 + 15 - 3.5 = 31.5; the April row, which would lower the old batch to 2, must not show.
    EXPECT_EQ(controller.productTotals.at(0).purchaseTotal, (ReportPurchaseTotal{20, 15, 3.5, 31.5}));
    EXPECT_FALSE(controller.isLoading());

    await(controller.exportDataCSV());
    EXPECT_EQ(prompts.messages, QStringList{ReportExport::exported});
    // The file name is built from the first and last day of the range and the report type. Figures
    // are written with one decimal, so 20 becomes 20.0.
    EXPECT_EQ(readFile(downloads + QStringLiteral("/01-03-2025to31-03-2025(purchase).csv")),
              "Product Name,Product Code,Opening Stock,Inwards,Outwards,Closing Stock\r\n"
              "Steel Rod,P/001,20.0,15.0,3.5,31.5");
}

TEST_F(StockRegisterTest, TheDateReportListsEveryDayUnlessZerosAreHidden)
{
    DateWiseStockReportController controller(rod, at(2025, 3, 1, 0), at(2025, 3, 31, 0));
    await(controller.loadData());
    // With zeros shown, every day of March has a row, including the 31st although the range ends
    // at its midnight. Index 4 is therefore 5 March.
    EXPECT_EQ(controller.purchaseRows.size(), 31);
    EXPECT_EQ(controller.purchaseRows.at(4), (StageReportPurchaseStockItem{QDate(2025, 3, 5), 20, 15, 0, 35}));

    // The awaited task covers both storing the choice and reloading, so the rows can be checked
    // right after it.
    await(controller.setHideZeros(true));
    EXPECT_TRUE(await(PreferenceDB::instance().getBoolean(Preferences::isRemoveZeroInStockReport)));
    ASSERT_EQ(controller.purchaseRows.size(), 2);
    // The opening of 35 is carried over from the row of 5 March, across the hidden days between
    // them.
    EXPECT_EQ(controller.purchaseRows.at(1), (StageReportPurchaseStockItem{QDate(2025, 3, 12), 35, 0, 3.5, 31.5}));

    // The code's separator does not lead out of the folder.
    await(controller.exportData());
    // P/001 appears as P_001 in the name, and the file holds just the two rows left after hiding
    // zeros.
    EXPECT_EQ(readFile(downloads + QStringLiteral("/01-03-2025to31-03-2025(P_001).csv")),
              "Date,Opening Stock,Inwards,Outwards,Closing Stock\r\n"
              "05-Mar-2025,20.0,15.0,0.0,35.0\r\n"
              "12-Mar-2025,35.0,0.0,3.5,31.5");
}

// "Don't show zeros" ticked, then the page left while the worker is busy: the reload that follows
// the stored choice finds no controller and does nothing (the sanitizer build sees a freed one).
TEST_F(StockRegisterTest, TheZeroChoiceOutlivesADateReportLeftWhileItIsStored)
{
    // Held by pointer so that the test can destroy it while its task is still under way.
    auto controller = std::make_unique<DateWiseStockReportController>(rod, at(2025, 3, 1, 0), at(2025, 3, 31, 0));
    {
        // The worker is held until this block ends, so the choice cannot be stored before the
        // controller is gone.
        UserInput::HeldWorker held;
        (void)controller->setHideZeros(true);
        controller.reset();
    }
    // Lets the released work and whatever it triggers run to the end before the stored value is
    // read.
    store.settle();
    EXPECT_TRUE(await(PreferenceDB::instance().getBoolean(Preferences::isRemoveZeroInStockReport)));
}

TEST_F(StockRegisterTest, AnExistingFileIsReplacedOnlyAfterAYesAndAFailedWriteSaysSo)
{
    // The same name the purchase export uses, so this is the clash a second export of the month
    // would meet.
    const QString name = QStringLiteral("01-03-2025to31-03-2025(purchase).csv");
    QFile existing(downloads + QLatin1Char('/') + name);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("kept");
    // Closing flushes the text to disk, so the save finds a complete file.
    existing.close();

    prompts.answer = false;
    await(ReportExport::save(name, QStringLiteral("new")));
    EXPECT_EQ(prompts.questions,
              QStringList{ReportExport::replaceTitle + QLatin1Char('|') + ReportExport::replaceQuestion(name)});
    // A refusal is no failure: the user is told nothing and the old content stays.
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(readFile(existing.fileName()), "kept");

    prompts.answer = true;
    await(ReportExport::save(name, QStringLiteral("new")));
    // Polls for the message, which may arrive after the awaited save has returned.
    EXPECT_TRUE(eventually([&] { return !prompts.messages.isEmpty(); }));
    EXPECT_EQ(readFile(existing.fileName()), "new");
    EXPECT_EQ(prompts.messages, QStringList{ReportExport::exported});

    // A folder in the file's place cannot be written over.
    prompts.messages.clear();
    QDir().mkpath(downloads + QStringLiteral("/blocked.csv"));
    // The answer is still yes, so a question about the taken name would not end the save before
    // the write is tried.
    await(ReportExport::save(QStringLiteral("blocked.csv"), QStringLiteral("x")));
    EXPECT_TRUE(eventually([&] { return !prompts.messages.isEmpty(); }));
    EXPECT_EQ(prompts.messages, QStringList{ReportExport::failed});

    // A downloads folder named but not made yet, as on a new account: made, and written into.
    prompts.messages.clear();
    // Also removes the files and the blocking folder left by the steps above.
    QDir(downloads).removeRecursively();
    await(ReportExport::save(QStringLiteral("first.csv"), QStringLiteral("x")));
    EXPECT_TRUE(eventually([&] { return !prompts.messages.isEmpty(); }));
    EXPECT_EQ(prompts.messages, QStringList{ReportExport::exported});
    EXPECT_EQ(readFile(downloads + QStringLiteral("/first.csv")), "x");

    // A downloads folder that cannot be made (a file stands in its way): nothing written, and said.
    prompts.messages.clear();
    QDir(downloads).removeRecursively();
    // A plain file now has the path of the downloads folder, so no folder can be made there. The
    // message differs from the one for a failed write.
    QFile standing(downloads);
    ASSERT_TRUE(standing.open(QIODevice::WriteOnly));
    standing.close();
    await(ReportExport::save(QStringLiteral("gone.csv"), QStringLiteral("x")));
    EXPECT_EQ(prompts.messages, QStringList{ReportExport::noFolder});
}

TEST(ChallanRegister, TheCsvQuotesClientNamesAndNotesAndNamesMissingClients)
{
    EncryptedStore store;
    const product_info wire = product(QStringLiteral("Copper Wire"), QStringLiteral("P_002"), ProductType::purchase, 2);
    client_info shah;
    shah.id = rid(QStringLiteral("shah"));
    shah.name = QStringLiteral("Shah, Sons");
    shah.type = enumIndex(ClientType::supplier);
    Seed seed;
    seed.products = {wire};
    seed.clients = {shah};
    // Seeded out of date order and with one client only: the CSV must list April before May and
    // write N/A for DC-3.
    seed.document(QStringLiteral("d1"), DocTypes::inward, QStringLiteral("DC-7"), at(2024, 5, 2), shah.id);
    seed.document(QStringLiteral("d2"), DocTypes::inward, QStringLiteral("DC-3"), at(2024, 4, 9));
    seed.document(QStringLiteral("d3"), DocTypes::internal, QStringLiteral("PR-1"), at(2024, 4, 10));
    // batch() adds the batch and returns its full id, which the status needs. Two pieces of 2.5
    // give quantity 2, unit value 2.50 and total 5.00.
    inventory_status_info first =
        status(QStringLiteral("s1"), seed.batch(QStringLiteral("W-1"), wire, QStringLiteral("d1")), at(2024, 5, 2),
               {Stages::purchaseStock, Stages::purchaseStock}, {2.5, 2.5});
    first.note = QStringLiteral("Handle \"coiled\"");
    seed.statuses = {first,
                     status(QStringLiteral("s2"), seed.batch(QStringLiteral("W-2"), wire, QStringLiteral("d2")),
                            at(2024, 4, 9), {Stages::purchaseStock}, {4}),
                     status(QStringLiteral("s3"), seed.batch(QStringLiteral("W-3"), wire, QStringLiteral("d3")),
                            at(2024, 4, 10), {Stages::purchaseStock}, {1})};
    seed.write(store);

    ReportController controller(DocTypes::inward);
    await(controller.start());
    ASSERT_EQ(controller.reportRows.size(), 2); // the internal document is in neither register
    // Both rows are of the same product, so one arg call fills each %1 with the same unit name.
    EXPECT_EQ(controller.convertInventoryListToCsv(),
              QStringLiteral("Date,Challan Number,Client Name,Note,Product,Quantity,Unit Value,Unit,Total Quantity\r\n"
                             "09-Apr-2024,DC-3,N/A,,Copper Wire,1,4.00,%1,4.00\r\n"
                             "02-May-2024,DC-7,\"Shah, Sons\",\"Handle \"\"coiled\"\"\",Copper Wire,2,2.50,%1,5.00")
                  .arg(ReportController::unitName(controller.reportRows.at(0).items.at(0))));

    // Choosing a client takes effect with the next getData, which then leaves out DC-3, the
    // document without a client.
    controller.selectClient(shah);
    await(controller.getData());
    ASSERT_EQ(controller.reportRows.size(), 1);
    EXPECT_EQ(controller.reportRows.at(0).doc.dcNo, QStringLiteral("DC-7"));
    // With one row left there is no order to compare; the check is that the chosen column is
    // remembered.
    controller.sort(2, false);
    EXPECT_EQ(controller.sortColumn(), 2);
}

} // namespace
