/*
 * Sends labels through the application's real capture and printing services to CUPS printers, then
 * reads the printed files back and compares codes, page sizes and image sizes. The fixture picks
 * its queue from the system's printers, seeds a batch of six pieces and wraps the services so that
 * a shared Record keeps job ids, messages, captures and picker openings. LabelPrintingTest runs
 * for two kinds of printer, RefusingPrinterTest puts its own queue into states that must not count
 * as printed, and LabelViewTest captures a label with no printer at all. A printer must be stored
 * before print() is called, or the request opens the picker.
 */
#include "app/database/models/preference_db.h"
#include "app/modules/settings/views/label_print_config_view.h"
#include "app/widgets/hk_dialog.h"
#include "app/utils/label_manager.h"
#include "app/widgets/barcode_symbol.h"
#include "app/widgets/label_capture.h"
#include "app/widgets/label_print_services.h"
#include "app/widgets/label_view.h"
#include "app/widgets/system_printers.h"
#include "fixtures/await.h"
#include "fixtures/cups_printer.h"
#include "fixtures/label_batch.h"
#include "fixtures/printed_job.h"
#include "fixtures/printed_job_reader.h"
#include "fixtures/screenshot.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// What a request did: the jobs the printing service took, the messages, the picker openings.
struct Record {
    // Filled in the order in which the service took the jobs, so first() is the earliest since the
    // list was last cleared.
    QList<int> jobIds;
    QStringList messages;
    int pickerOpenings = 0;
    // Stays at 0 when a request is refused before it draws its first label, which several tests
    // rely on.
    int captures = 0;
};

// A free function taking its arguments by value, because these are copied into the coroutine's
// frame and so survive the co_await. The captures of a coroutine lambda would die with the lambda
// object.
QCoro::Task<LabelPrintOutcome> recordJob(LabelPrintServices services, std::shared_ptr<Record> record,
                                         POSPrinter printer, LabelPrintJob job)
{
    const LabelPrintOutcome outcome = co_await services.print(printer, job);
    // A job that was not sent leaves no id, so the size of the list is the number of jobs taken.
    if (outcome.sent)
        record->jobIds.append(outcome.jobId);
    co_return outcome;
}

QCoro::Task<QImage> recordCapture(LabelPrintServices services, std::shared_ptr<Record> record, LabelContent label)
{
    // Counted before the capture runs, so an attempt that fails is counted too.
    ++record->captures;
    co_return co_await services.capture(label);
}

// The real services (capture, CUPS, picker), watched.
LabelPrintServices watched(std::shared_ptr<Record> record)
{
    const LabelPrintServices real = labelPrintServices();
    // The wrappers below call `real`, never `services`: going through the copy they sit in would
    // make a wrapper call itself. Services that are not replaced here stay as they are.
    LabelPrintServices services = real;
    services.print = [real, record](POSPrinter printer, LabelPrintJob job) {
        return recordJob(real, record, printer, job);
    };
    services.capture = [real, record](LabelContent label) { return recordCapture(real, record, label); };
    // Recorded instead of shown, so a test reads the text without a window having to display it.
    services.showMessage = [record](const QString& message) { record->messages.append(message); };
    services.pickPrinter = [real, record](LabelPrintServices::PrinterResult onResult) {
        // Counted here and then passed on, so the real picker opens and a test can click in it.
        ++record->pickerOpenings;
        return real.pickPrinter(onResult);
    };
    return services;
}

// A request against a real printer of the given kind.
class LabelPrintingBase : public ::testing::Test {
protected:
    explicit LabelPrintingBase(PrinterKind kind) : printer(makeTestPrinter(kind)) {}

    void SetUp() override
    {
        // When the printer is not there the test is skipped and not failed; gtest does not run the
        // test body after a skip in SetUp.
        if (!printer->ready())
            GTEST_SKIP() << "The printer is not available: " << printer->problem().toStdString();
        // Takes the printer as the application itself lists it, so that what gets stored is what a
        // user could have picked. When no entry matches the queue, testPrinter stays empty and the
        // assertion stops the test.
        for (const POSPrinter& listed : systemPrinters())
            if (listed.productId == printer->queue())
                testPrinter = listed;
        ASSERT_TRUE(testPrinter) << "the test queue is listed";
        // Six pieces, numbered from 1: the limits 0 and 7 in the tests below depend on this count.
        LabelBatch::seed(store, batchNo, 6);
    }

    void storePrinter()
    {
        await(PreferenceDB::instance().putString(Preferences::selectedPrinter, testPrinter->toJsonText()));
    }
    void storeConfig(const LabelPrintConfig& config)
    {
        await(PreferenceDB::instance().putString(Preferences::labelPrintConfig, config.toJsonText()));
    }
    // The test printer stored, the batch given `pieces` pieces and the default label with the
    // product name stored, captured without waiting long.
    void prepareDefaultLabels(int pieces)
    {
        storePrinter();
        LabelBatch::resize(store, pieces);
        LabelPrintConfig config;
        config.processTime = 50;
        config.productname = true;
        storeConfig(config);
    }
    // Without a list the whole batch is printed; with an empty one, nothing is. The request runs
    // to its end before this returns, so the summary, the record and `*errors` can be read
    // straight afterwards.
    LabelPrintSummary print(std::optional<QList<int>> pieces, int* errors = nullptr)
    {
        return await(LabelManager(watched(record)).printBatchSticker(batchNo, pieces, [errors] {
            if (errors)
                ++*errors;
        }));
    }
    // The codes of the batch's printed jobs, as zxing and zbarimg read them, in job order.
    std::pair<QStringList, QStringList> printedCodes(int expectedJobs)
    {
        // The dash belongs to the prefix so that, for example, a batch B1 does not also collect
        // the files of a batch B12.
        const QString prefix = batchNo + QLatin1Char('-');
        // One limit of 60 seconds for the lot and not for each file. Once it has passed, the count
        // check below fails, and the files that did arrive are still read.
        QDeadlineTimer deadline(60000);
        while (printer->printedFiles(prefix).size() < expectedJobs && !deadline.hasExpired())
            QTest::qWait(printedJobPollMs);
        EXPECT_EQ(printer->printedFiles(prefix).size(), expectedJobs);
        // Two independent readers look at the same file, so a code that just one of them can read
        // shows up as a difference.
        QStringList decoded, scanned;
        for (const QString& file : printer->printedFiles(prefix)) {
            decoded << readPrintedFile(file).code;
            scanned << scanPrintedCode(file);
        }
        return {decoded, scanned};
    }

    std::unique_ptr<TestPrinter> printer;
    EncryptedStore store;
    // Filled by SetUp, whose assertion stops a test without it; this is why the rest of the
    // fixture dereferences it unchecked.
    std::optional<POSPrinter> testPrinter;
    // A new number for each test keeps files that other tests left at the printer out of the
    // searches by prefix.
    QString batchNo = LabelBatch::uniqueBatchNo();
    // Shared with the coroutines of a request, which may still be running after the call that
    // started them has returned.
    std::shared_ptr<Record> record = std::make_shared<Record>();
};

// The print tests, against the shared cups-pdf queue and an IPP Everywhere printer of their own.
class LabelPrintingTest : public LabelPrintingBase, public ::testing::WithParamInterface<PrinterKind> {
protected:
    // Passes the test's parameter on to the base, which knows nothing of parameters and also
    // serves the fixture with a fixed kind.
    LabelPrintingTest() : LabelPrintingBase(GetParam()) {}
};

TEST_P(LabelPrintingTest, ARangeOfPiecesGivesOneJobPerPieceOfTheLabelSizeWithItsCode)
{
    storePrinter();
    LabelPrintConfig config;
    config.width = 60;
    config.height = 40;
    config.processTime = 50;
    config.productname = true;
    config.batchSpec = true;
    config.productSpec = true;
    config.currentTime = true;
    config.barcodeWidth = 250.0;
    storeConfig(config);

    // Piece 2 is asked for twice and must be printed twice: the list is followed as given and not
    // reduced to distinct pieces, so five numbers make five jobs.
    const LabelPrintSummary summary = print(QList<int>{2, 4, 5, 6, 2});
    EXPECT_EQ(summary.sent, 5);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_TRUE(record->messages.isEmpty()) << record->messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(record->jobIds.size(), 5);
    QStringList codes;
    for (int jobId : record->jobIds) {
        const PrintedJob job = printer->readJob(jobId);
        ASSERT_FALSE(job.file.isEmpty()) << "job " << jobId << " was written";
        EXPECT_EQ(job.pages, 1);
        // cups-pdf rewrites the page in whole points: 60 mm = 170.08 pt, 40 mm = 113.39 pt.
        EXPECT_NEAR(job.pagePoints.width(), printer->pagePoints(QSizeF(60, 40)).width(), 1.0);
        EXPECT_NEAR(job.pagePoints.height(), printer->pagePoints(QSizeF(60, 40)).height(), 1.0);
        // 60 mm times 5 times 1.5 is 450 pixels, and 40 mm times 5 times 1.5 is 300. A single
        // image in the list also shows that the label went out as one picture.
        EXPECT_EQ(job.images, QList<QSize>{QSize(450, 300)}) << "5 label pixels a millimetre at a ratio of 1.5";
        codes << job.code;
    }
    // This test leaves the order of the jobs open and compares sorted codes; the order has a test
    // of its own further down.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{batchNo + "-2", batchNo + "-2", batchNo + "-4", batchNo + "-5", batchNo + "-6"}));
    QImage first = renderedPage(printer->readJob(record->jobIds.first()).file);
    first.save(QStringLiteral(TARN_ARTIFACTS_DIR "/label_horizontal_code128_%1.png").arg(printerKindName(GetParam())));
}

TEST_P(LabelPrintingTest, EveryPieceAsAQrCodeInTheTabularLayout)
{
    storePrinter();
    LabelPrintConfig config;
    config.barcodeType = int(IBarcodeType::qr);
    config.labelFormat = int(LabelFormat::tabular);
    config.productname = true;
    config.packageQty = true;
    config.batchSpec = true;
    config.note = QStringLiteral("Handle with care");
    config.processTime = 50;
    storeConfig(config);

    // No list of pieces means the whole batch, here the six pieces SetUp seeded.
    EXPECT_EQ(print(std::nullopt).sent, 6);
    ASSERT_EQ(record->jobIds.size(), 6);
    QStringList codes;
    for (int jobId : record->jobIds) {
        const PrintedJob job = printer->readJob(jobId);
        ASSERT_FALSE(job.file.isEmpty());
        EXPECT_NEAR(job.pagePoints.width(), printer->pagePoints(QSizeF(100, 150)).width(), 1.0);
        EXPECT_NEAR(job.pagePoints.height(), printer->pagePoints(QSizeF(100, 150)).height(), 1.0);
        // The configuration leaves the size at its default of 100 by 150 mm; at 7.5 pixels a
        // millimetre that gives 750 by 1125.
        EXPECT_EQ(job.images, QList<QSize>{QSize(750, 1125)});
        codes << job.code;
    }
    // The piece numbers have one digit each, so sorting as text puts them in the same order as the
    // loop from 1 to 6.
    codes.sort();
    QStringList expected;
    for (int piece = 1; piece <= 6; ++piece)
        expected << pieceCode(batchNo, piece);
    EXPECT_EQ(codes, expected);
    renderedPage(printer->readJob(record->jobIds.first()).file).save(QStringLiteral(TARN_ARTIFACTS_DIR "/label_tabular_qr_%1.png").arg(printerKindName(GetParam())));
}

TEST_P(LabelPrintingTest, APieceOutsideTheBatchPrintsNothingAndCallsBackOnce)
{
    storePrinter();
    // One below the first piece, one above the last, and a bad number between two good ones. The
    // last case shows that the whole list is checked before anything is drawn.
    for (const QList<int>& pieces : {QList<int>{0}, QList<int>{7}, QList<int>{1, 7, 2}}) {
        int errors = 0;
        record->messages.clear();
        EXPECT_EQ(print(pieces, &errors).sent, 0);
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(record->messages, QStringList{LabelManager::outOfIndexMessage});
    }
    // Never reset in the loop, so this covers the three requests together.
    EXPECT_EQ(record->captures, 0) << "not even the pieces before the bad number";
    EXPECT_TRUE(record->jobIds.isEmpty());

    // An empty list prints nothing and says nothing; an unknown batch says so.
    record->messages.clear();
    EXPECT_EQ(print(QList<int>{}).sent, 0);
    EXPECT_TRUE(record->messages.isEmpty());
    // Passes an empty callback, so the request has to manage without anyone to tell of the error
    // but the user.
    EXPECT_EQ(await(LabelManager(watched(record)).printBatchSticker(QStringLiteral("nope"), std::nullopt, {})).sent, 0);
    EXPECT_EQ(record->messages, QStringList{LabelManager::invalidBatchMessage});
    EXPECT_EQ(record->captures, 0);
}

TEST_P(LabelPrintingTest, APrintThatCannotStartTellsTheUserAndSendsNothing)
{
    // The stored printer is gone.
    await(PreferenceDB::instance().putString(
        Preferences::selectedPrinter,
        POSPrinter{QStringLiteral("ipp://nowhere.invalid/printers/gone"), std::nullopt, QStringLiteral("Gone")}
            .toJsonText()));
    // The stored address lies under the reserved .invalid domain, so it cannot belong to a listed
    // printer. The request has to notice this before it captures anything.
    EXPECT_EQ(print(std::nullopt).sent, 0);
    ASSERT_EQ(record->messages.size(), 1);
    // Compares the beginning alone, because the rest of the text depends on the printer and the
    // reason.
    EXPECT_TRUE(record->messages[0].startsWith(QStringLiteral("Labels cannot be printed: the printer")))
        << record->messages[0].toStdString();
    EXPECT_EQ(record->captures, 0);
    EXPECT_TRUE(record->jobIds.isEmpty());
}

TEST_P(LabelPrintingTest, WithoutAStoredPrinterThePickerOpensAndThePickedOnePrints)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    LabelPrintConfig config;
    config.processTime = 50;
    storeConfig(config);

    // Started but not awaited: the request stays suspended until the picker is answered, and that
    // answer comes from the click this same thread makes below. Awaiting it here would wait
    // without end.
    QCoro::Task<LabelPrintSummary> request =
        LabelManager(watched(record)).printBatchSticker(batchNo, QList<int>{3}, {});
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() != nullptr, 10000);
    auto* list = QApplication::activePopupWidget()->findChild<QListWidget*>(QStringLiteral("printers"));
    ASSERT_NE(list, nullptr);
    // The exact line the picker shows for this printer, so another queue with a similar name is
    // not clicked by mistake.
    const auto items = list->findItems(testPrinter->pickerLine(), Qt::MatchExactly);
    // Collected for the failure message, to show what the picker offered instead.
    QStringList shown;
    for (int row = 0; row < list->count(); ++row)
        shown << list->item(row)->text();
    ASSERT_FALSE(items.isEmpty()) << testPrinter->pickerLine().toStdString() << " among " << shown.join('|').toStdString();
    // Item rectangles are in the coordinates of the viewport, so the click has to go there and not
    // to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
    QTRY_VERIFY_WITH_TIMEOUT(request.isReady(), 10000);
    // Sends nothing itself: the pick starts a second request, and that one prints. Its summary
    // does not come back here, so the job ids in the shared record have to tell of it.
    EXPECT_EQ(await(std::move(request)).sent, 0) << "the first request ends with the pick";
    EXPECT_EQ(record->pickerOpenings, 1);
    // The request started again by the pick prints without asking.
    QTRY_COMPARE_WITH_TIMEOUT(record->jobIds.size(), 1, 30000);
    EXPECT_EQ(record->pickerOpenings, 1);
    // The pick is stored as well, and reading it back from its text gives an equal printer.
    EXPECT_EQ(POSPrinter::fromJsonText(*await(PreferenceDB::instance().getString(Preferences::selectedPrinter))),
              *testPrinter);
    EXPECT_EQ(printer->readJob(record->jobIds.first()).code, pieceCode(batchNo, 3));
}

TEST_P(LabelPrintingTest, ANumberTheSymbolCannotCarryIsRefusedNamingTheBatchAndNothingPrints)
{
    storePrinter();
    struct Case {
        QString batchNo;
        int barcodeType;
        double barcodeWidth;
        QString reason; // the start of the reason in the message
    };
    // Shared by the two cases whose letters lie outside what Code 128 can encode.
    const QString unencodable = QStringLiteral("it holds characters a Code 128 barcode cannot encode");
    // The 70 letters are tried at 450, the widest a default label offers, so that their length is
    // at fault and not a narrow symbol. The widths are label pixels at 5 to the millimetre: 250 /
    // 5 gives the 50 mm named in the last reason.
    const QList<Case> cases{
        {QStringLiteral("Zł-7"), int(IBarcodeType::code128), 250.0, unencodable},
        {QStringLiteral("批次7"), int(IBarcodeType::code128), 250.0, unencodable},
        {QString(70, QLatin1Char('A')), int(IBarcodeType::code128), 450.0,
         QStringLiteral("it is longer than a Code 128 barcode can hold")},
        // Holds in Code 128, but its bars would be too thin to read at 50 mm.
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"), int(IBarcodeType::code128), 250.0,
         QStringLiteral("it is too long for a barcode 50 mm wide to be read")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.batchNo.toStdString());
        // Renames the batch in the store. The fixture's batchNo is set to the same number before
        // print(), which asks for the batch by that member.
        LabelBatch::renumber(store, each.batchNo);
        LabelPrintConfig config;
        config.processTime = 50;
        config.barcodeType = each.barcodeType;
        config.barcodeWidth = each.barcodeWidth;
        storeConfig(config);
        record->messages.clear();
        batchNo = each.batchNo;
        EXPECT_EQ(print(std::nullopt).sent, 0);
        ASSERT_EQ(record->messages.size(), 1);
        // The batch number is part of the expected text, so a message that left it out or garbled
        // its letters would fail here.
        EXPECT_TRUE(record->messages[0].startsWith(
            QStringLiteral("The labels of batch %1 cannot be printed: %2").arg(each.batchNo, each.reason)))
            << record->messages[0].toStdString();
    }
    // Covers the four cases together: a refusal comes before the first label is drawn, not after
    // some have gone out.
    EXPECT_EQ(record->captures, 0);
    EXPECT_TRUE(record->jobIds.isEmpty());

    // The same numbers as QR codes print, and read back as they are.
    for (const QString& number : {QStringLiteral("Zł-7"), QStringLiteral("批次7"), QString(70, QLatin1Char('A'))}) {
        SCOPED_TRACE(number.toStdString());
        LabelBatch::renumber(store, number);
        batchNo = number;
        LabelPrintConfig config;
        config.processTime = 50;
        config.barcodeType = int(IBarcodeType::qr);
        storeConfig(config);
        // Emptied for each number, so that first() below is the job of this number and not of the
        // one before.
        record->jobIds.clear();
        record->messages.clear();
        // Piece 6 is the last of the batch, so it also shows that renaming kept the pieces.
        EXPECT_EQ(print(QList<int>{6}).sent, 1);
        EXPECT_TRUE(record->messages.isEmpty()) << record->messages.join('|').toStdString();
        ASSERT_EQ(record->jobIds.size(), 1);
        EXPECT_EQ(printer->readJob(record->jobIds.first()).code, pieceCode(number, 6));
    }
}

TEST_P(LabelPrintingTest, EveryBarcodeWidthTheConfigurationOffersReadsBackFromThePrintedPdf)
{
    storePrinter();
    // The configuration's own sample number, for which the widths are offered.
    batchNo = QStringLiteral("ABCD125XY");
    LabelBatch::renumber(store, batchNo);
    // One combination of symbol, layout and label size in millimetres; the widths to print are
    // worked out from it and not listed here.
    struct Shape {
        int barcodeType;
        int labelFormat;
        int width;
        int height;
    };
    const int code128 = int(IBarcodeType::code128), qr = int(IBarcodeType::qr);
    const int horizontal = int(LabelFormat::horizontal), tabular = int(LabelFormat::tabular);
    const QList<Shape> shapes{
        {code128, horizontal, 100, 150}, {qr, horizontal, 100, 150},    {code128, tabular, 100, 150},
        {qr, tabular, 100, 150},         {code128, horizontal, 60, 40}, {qr, horizontal, 60, 60},
        {code128, horizontal, 300, 300}, {qr, horizontal, 300, 300},    {code128, horizontal, 10, 10},
    };
    // Each job is read back while the next one prints; what each was is kept for its check.
    PrintedJobReader reader(*printer);
    // Grows in step with the jobs given to the reader, so entry i describes job i when the results
    // are checked at the end.
    QStringList printedAs;
    for (const Shape& shape : shapes) {
        LabelPrintConfig config;
        config.processTime = 50;
        config.productname = true;
        config.barcodeType = shape.barcodeType;
        config.labelFormat = shape.labelFormat;
        config.width = shape.width;
        config.height = shape.height;
        // Depends on the symbol, the layout and the size, so these have to be set in the
        // configuration first.
        const QList<int> widths = LabelPrintConfigView::barcodeWidths(config);
        const QString shapeName = QStringLiteral("type %1 format %2, %3 x %4 mm")
                                      .arg(shape.barcodeType)
                                      .arg(shape.labelFormat)
                                      .arg(shape.width)
                                      .arg(shape.height);
        SCOPED_TRACE(QStringLiteral("%1, widths %2")
                         .arg(shapeName, QVariant::fromValue(widths).toStringList().join(QLatin1Char(',')))
                         .toStdString());
        if (shape.barcodeType == code128) {
            EXPECT_FALSE(widths.contains(100) || widths.contains(150)) << "bars too thin to read";
        }
        // At 5 label pixels to the millimetre, 500 would take up the full 100 mm of such a label.
        if (shape.width <= 100) {
            EXPECT_FALSE(widths.contains(500)) << "wider than the label";
        }
        // Nothing fits on a label of 10 mm, so the loop below has no turn and this shape prints
        // nothing.
        if (shape.width == 10) {
            EXPECT_TRUE(widths.isEmpty());
        }
        for (int width : widths) {
            config.barcodeWidth = width;
            storeConfig(config);
            // Emptied for each width, so that first() is the job just printed when it is handed to
            // the reader.
            record->jobIds.clear();
            record->messages.clear();
            EXPECT_EQ(print(QList<int>{2}).sent, 1) << width;
            EXPECT_TRUE(record->messages.isEmpty()) << width << record->messages.join('|').toStdString();
            ASSERT_EQ(record->jobIds.size(), 1);
            // Hands the job over without waiting for the result, so the reading overlaps with the
            // next print.
            reader.read(record->jobIds.first());
            printedAs << QStringLiteral("%1, width %2").arg(shapeName).arg(width);
        }
    }
    const QList<PrintedJob> jobs = reader.jobs();
    // The number of jobs depends on the widths offered, so the loop follows the list; each failure
    // names its shape and width through printedAs.
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(jobs[i].code, QStringLiteral("ABCD125XY-2")) << printedAs[i].toStdString();
        EXPECT_GE(jobs[i].modulePixels, BarcodeSymbol::minModulePixels)
            << printedAs[i].toStdString() << ": every module the same whole number of pixels";
    }
    // At 40 mm its bars would be one pixel each.
    EXPECT_EQ(LabelPrintConfigView::barcodeWidths(LabelPrintConfig{}), (QList<int>{250, 300, 350, 400, 450}));
    // Guards against a hollow success: if the configuration offered hardly any widths, the loops
    // above would have little to check and still pass.
    EXPECT_GT(printedAs.size(), 30);
}

TEST_P(LabelPrintingTest, JobsReachThePrinterInTheOrderAskedAndEveryLabelScans)
{
    // Ten pieces bring in a number with two digits, which matters for the order checked below.
    prepareDefaultLabels(10);
    const auto codesOf = [this](const QList<int>& pieces) {
        QStringList codes;
        for (int piece : pieces)
            codes << pieceCode(batchNo, piece);
        return codes;
    };

    // Leaves gaps in the numbers, so the codes printed must follow the list and not a plain count
    // from 1.
    EXPECT_EQ(print(QList<int>{1, 3, 5, 6, 7}).sent, 5);
    const auto [some, someScanned] = printedCodes(5);
    EXPECT_EQ(some, codesOf({1, 3, 5, 6, 7}));
    EXPECT_EQ(someScanned, codesOf({1, 3, 5, 6, 7})) << "read by zbarimg";

    const LabelPrintSummary all = print(std::nullopt);
    EXPECT_EQ(all.sent, 10);
    EXPECT_EQ(all.failed, 0);
    EXPECT_TRUE(record->messages.isEmpty()) << record->messages.join(QLatin1Char('|')).toStdString();
    // The prefix also finds the five files of the first request, hence 15; mid(5) then leaves the
    // ten of this one.
    auto [decoded, scanned] = printedCodes(15);
    // In text order 10 would come right after 1. Finding it last shows that the files are in the
    // order of the jobs and not in that of their codes.
    const QList<int> everyPiece{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(decoded.mid(5), codesOf(everyPiece));
    EXPECT_EQ(scanned.mid(5), codesOf(everyPiece)) << "read by zbarimg";
}

TEST_P(LabelPrintingTest, LabelsWhoseBarsFellBetweenImagePixelsScanAtALabelPrintersResolution)
{
    // Twelve pieces, because the codes below go up to piece 12 and a number outside the batch
    // would print nothing.
    prepareDefaultLabels(12);
    // Codes whose bars, scaled to the symbol's width in fractions of a pixel, no reader found on
    // the printed page: at 300 dpi the first three, at 203 dpi every one.
    const QList<std::pair<QString, int>> labels{
        {QStringLiteral("LB6081BC1E"), 10}, {QStringLiteral("LB6081BC1E"), 11}, {QStringLiteral("LB6081BC1E"), 12},
        {QStringLiteral("LB5D2C3027"), 10}, {QStringLiteral("LBEB8AB3E3"), 11}, {QStringLiteral("ABCD125XY"), 2},
    };
    PrintedJobReader reader(*printer);
    for (const auto& [number, piece] : labels) {
        LabelBatch::renumber(store, number);
        batchNo = number;
        // Emptied for each label, so that first() is the job this round has just sent.
        record->jobIds.clear();
        ASSERT_EQ(print(QList<int>{piece}).sent, 1) << number.toStdString();
        reader.read(record->jobIds.first());
    }
    const QList<PrintedJob> jobs = reader.jobs();
    // Stops the test on a mismatch, because the loop uses the same index for the jobs and for the
    // labels.
    ASSERT_EQ(jobs.size(), labels.size());
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const QString code = pieceCode(labels[i].first, labels[i].second);
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(jobs[i].code, code);
        // A reader may succeed by luck, so the width of the narrowest bar in whole pixels is
        // checked as well.
        EXPECT_GE(jobs[i].modulePixels, BarcodeSymbol::minModulePixels);
        // The same file is scanned at both resolutions; nothing is printed again.
        for (int dpi : {203, 300})
            EXPECT_EQ(scanPrintedCode(jobs[i].file, dpi), code) << "read by zbarimg at " << dpi << " dpi";
    }
}

INSTANTIATE_TEST_SUITE_P(BothPrinters, LabelPrintingTest,
                         ::testing::Values(PrinterKind::cupsPdf, PrinterKind::ippEverywhere),
                         [](const ::testing::TestParamInfo<PrinterKind>& kind) {
                             // Becomes the last part of the test's name, for which gtest needs a
                             // distinct text of letters, digits or underscores for each parameter.
                             return std::string(printerKindName(kind.param));
                         });

// Jobs the printer does not print, on a queue of the test's own that can be held and stopped.
class RefusingPrinterTest : public LabelPrintingBase {
protected:
    // A fixed kind, so this fixture needs no parameter and its tests are plain TEST_F.
    RefusingPrinterTest() : LabelPrintingBase(PrinterKind::ippEverywhere) {}

    void SetUp() override
    {
        LabelPrintingBase::SetUp();
        // A skip or a failed assertion in the base's SetUp returns from that function alone.
        // Without this check the lines below would go on and dereference a printer that was never
        // found.
        if (IsSkipped() || HasFatalFailure())
            return;
        storePrinter();
        LabelPrintConfig config;
        config.processTime = 50;
        storeConfig(config);
    }
};

TEST_F(RefusingPrinterTest, AHeldOrStoppedQueueIsToldWithTheBatchAndItsPiecesAndNothingCountsAsPrinted)
{
    const QString queue = printer->queue();
    // Each case names the command that puts the queue into its state and the one that takes it out
    // again, so the loop can run them alike.
    struct Case {
        const char* name;
        QString setUp;
        QStringList setUpArguments;
        QString undo;
        QStringList undoArguments;
        QString message; // the start of the message told
    };
    // A held queue takes the jobs and fails them one by one, so its message names the pieces. A
    // stopped or refusing queue is noticed before any job is sent, and its message speaks of the
    // printer alone.
    const QList<Case> cases{
        // Every job waits for somebody to release it.
        {"held", QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"), QStringLiteral("job-hold-until-default=indefinite")},
         QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"), QStringLiteral("job-hold-until-default=no-hold")},
         LabelManager::failedJobsMessage(batchNo, {2, 4, 5}, 3, QStringLiteral("the job is held on the printer %1").arg(queue))},
        {"stopped", QStringLiteral("cupsdisable"), {queue}, QStringLiteral("cupsenable"), {queue},
         LabelManager::printerProblemMessage(QStringLiteral("the printer %1 is stopped").arg(queue))},
        {"refusing jobs", QStringLiteral("cupsreject"), {queue}, QStringLiteral("cupsaccept"), {queue},
         LabelManager::printerProblemMessage(QStringLiteral("the printer %1 does not accept jobs").arg(queue))},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Stops the test when the command fails, since a queue in its normal state would print the
        // jobs.
        ASSERT_EQ(cupsCommand(each.setUp, each.setUpArguments), QString());
        record->messages.clear();
        const LabelPrintSummary summary = print(QList<int>{2, 4, 5});
        EXPECT_EQ(summary.sent, 0);
        // The problem messages begin with "Labels cannot" and come with no job counted as failed.
        // In the held case pieces 2, 4 and 5 each count, which makes 3.
        EXPECT_EQ(summary.failed, each.message.startsWith(u"Labels cannot") ? 0 : 3);
        ASSERT_EQ(record->messages.size(), 1);
        // The message may go on with the scheduler's own word on the job.
        const QString told = record->messages[0];
        // Split at the first line break: the text told must begin with the first line and end with
        // what follows it, which leaves room in between for the scheduler's words. For a message
        // of one line the second part is empty, and that check then holds by itself.
        const QString expected = each.message.section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(told.startsWith(expected)) << told.toStdString() << "\nexpected " << expected.toStdString();
        EXPECT_TRUE(told.endsWith(each.message.section(QLatin1Char('\n'), 1))) << told.toStdString();
        // Undone before the next case, so that the states do not add up and hide which one was
        // reported.
        ASSERT_EQ(cupsCommand(each.undo, each.undoArguments), QString());
        // Removes jobs that are still waiting, so that none of them prints in a later case now
        // that the queue is open again.
        cupsCommand(QStringLiteral("cancel"), {QStringLiteral("-a"), queue});
    }
    EXPECT_TRUE(printer->printedFiles(batchNo).isEmpty()) << "nothing reached the printer";
}

TEST_F(RefusingPrinterTest, MediaThePrinterRefusesIsToldAsItsCancelledJobsAndNothingCountsAsPrinted)
{
    // The queue's driver says it takes the label's own size; the printer refuses it and the
    // scheduler cancels the jobs.
    auto* ipp = static_cast<IppEverywherePrinter*>(printer.get());
    // The cast above holds because this fixture always asks for the IPP Everywhere kind. The claim
    // must be in place before printing, as it is what makes the queue accept the jobs at all.
    ASSERT_EQ(ipp->claimCustomSizes(), QString());
    // Piece 2 is left out, so a message that simply named 1 to 6 would not match.
    const LabelPrintSummary summary = print(QList<int>{1, 3, 4, 5, 6});
    EXPECT_EQ(summary.sent, 0);
    EXPECT_EQ(summary.failed, 5);
    ASSERT_EQ(record->messages.size(), 1);
    const QString expected =
        LabelManager::failedJobsMessage(batchNo, {1, 3, 4, 5, 6}, 5,
                                        QStringLiteral("the printer %1 cancelled the job").arg(printer->queue()));
    // Compares the first line alone, since the scheduler may add its own words after it.
    EXPECT_TRUE(record->messages[0].startsWith(expected.section(QLatin1Char('\n'), 0, 0))) << record->messages[0].toStdString();
    EXPECT_TRUE(printer->printedFiles(batchNo).isEmpty()) << "nothing printed";
}

// The label as the preview and the printer capture it, for people to look at.
TEST(LabelViewTest, CapturesAtOneAndAHalfPixelsPerLabelPixelAndAnUnknownFormatIsBlank)
{
    InventoryWithProductAndStatus batch;
    // Has a dash of its own, which shows that the piece number is appended to the batch number as
    // it stands.
    batch.inventory.batchNo = QStringLiteral("B-9");
    batch.product.name = QStringLiteral("Frame");
    batch.product.code = QStringLiteral("FR-1");
    LabelPrintConfig config;
    config.productname = true;
    config.productcode = true;
    config.productSpec = true; // with no specification: the heading alone
    config.processTime = 50;
    // The 4 counts from zero, so the code read back below ends in -5. Without a number of its own
    // the label is given the current time here, while the blank one further down is made without
    // any.
    const QByteArray png =
        await(captureLabel(LabelContent::make(std::nullopt, config, batch, 4, {}, {}, QDateTime::currentDateTime())));
    const QImage image = QImage::fromData(png, "PNG");
    // 100 by 150 mm at 5 label pixels a millimetre, times 1.5.
    EXPECT_EQ(image.size(), QSize(750, 1125));
    EXPECT_EQ(readCode(image), QStringLiteral("B-9-5"));
    image.save(QStringLiteral(TARN_ARTIFACTS_DIR "/label_capture_horizontal.png"));

    // Neither of the two layouts, horizontal and tabular. The capture has to give a white label of
    // full size instead of failing.
    config.labelFormat = 2;
    const QImage blank =
        QImage::fromData(await(captureLabel(LabelContent::make(std::nullopt, config, batch, 0, {}, {}, {}))), "PNG");
    ASSERT_EQ(blank.size(), QSize(750, 1125));
    // Made in the format of the capture, because QImage's comparison treats images of different
    // formats as different even when both are white.
    QImage white(blank.size(), blank.format());
    white.fill(Qt::white);
    EXPECT_EQ(blank, white);
}

} // namespace
