/*
 * Checks the path of a printed label, from the stored settings and printer to the finished PDF.
 * Settings are read strictly from JSON and forced into usable bounds, the requested piece numbers
 * are compared with the batch, and the batch, settings and time are turned into the texts of the
 * label. An image is then wrapped into a PDF page, which outside programs inspect. Just one test
 * needs the preference database; the others work on values held in memory or on a temporary file.
 */
#include "app/database/models/preference_db.h"
#include "app/utils/label_content.h"
#include "app/utils/label_pdf.h"
#include "app/utils/label_print_config.h"
#include "app/utils/pos_printer.h"
#include "app/utils/print_number_check.h"
#include "fixtures/encrypted_store.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The text is compared character by character. Whole reals keep their decimal point (20.0, 250.0)
// because the reader refuses an integer in their place, while height, width and processTime are
// written without one.
const QString defaultsText = QStringLiteral(
    R"({"productname":false,"productcode":false,"batchSpec":false,"productSpec":false,"note":"","barcodeType":0,)"
    R"("currentTime":false,"labelFormat":0,"packageQty":false,"timeformat":"dd-MMM-yyyy HH:mm:ss","fontSize":20.0,)"
    R"("barcodeWidth":250.0,"tittleFontSize":20.0,"batchNoFontSize":20.0,"height":150,"width":100,"companyLogo":true,)"
    R"("companyName":true,"processTime":100})");

TEST(LabelPrintConfigTest, StoredFormKeepsTheKeyOrderAndTheDecimalPointsOfTheReals)
{
    EXPECT_EQ(LabelPrintConfig{}.toJsonText(), defaultsText);
    LabelPrintConfig edited;
    // The quotation marks show that the text is escaped when written and restored when read.
    edited.note = QStringLiteral("Keep \"dry\"");
    edited.fontSize = 14.5;
    edited.barcodeType = 1;
    edited.width = 50;
    EXPECT_EQ(LabelPrintConfig::fromJsonText(edited.toJsonText()), edited) << "read back unchanged";
    EXPECT_TRUE(edited.toJsonText().contains(QStringLiteral(R"("note":"Keep \"dry\"")")));
}

TEST(LabelPrintConfigTest, MissingOrNullKeysTakeTheReadingDefaultsAndUnknownKeysAreIgnored)
{
    const LabelPrintConfig read =
        LabelPrintConfig::fromJsonText(QStringLiteral(R"({"width":60,"note":null,"colour":"red","productname":true})"));
    LabelPrintConfig expected;
    expected.width = 60;
    expected.productname = true;
    // Two defaults differ by origin: a configuration built in code has 20.0 for both of these
    // sizes, but reading an object that lacks the keys gives 12.0. The other missing keys, and the
    // null note, end up as in a freshly built configuration.
    expected.tittleFontSize = 12.0; // a stored object without the key
    expected.batchNoFontSize = 12.0;
    EXPECT_EQ(read, expected);
}

// Each of these makes the whole object unreadable.
TEST(LabelPrintConfigTest, AValueOfAnotherJsonTypeMakesTheObjectUnreadable)
{
    const QStringList wrong{
        QStringLiteral(R"({"fontSize":20})"), // an integer for a real
        QStringLiteral(R"({"width":100.0})"), // a real for an integer
        QStringLiteral(R"({"width":1e2})"), // an exponent is a real
        QStringLiteral(R"({"processTime":99999999999})"), // beyond an integer
        QStringLiteral(R"({"companyName":"true"})"), // a text for a boolean
        QStringLiteral(R"({"companyLogo":1})"), // a number for a boolean
        QStringLiteral(R"({"note":5})"), // a number for a text
        QStringLiteral(R"({"timeformat":["dd"]})"),
        QStringLiteral(R"([1,2])"), // no object
        QStringLiteral(R"({"width":100,})"), // no JSON
    };
    // No wrong value is converted or replaced by its default, so a single one costs the whole
    // object.
    for (const QString& text : wrong)
        EXPECT_THROW(LabelPrintConfig::fromJsonText(text), std::invalid_argument) << text.toStdString();
}

TEST(LabelPrintConfigTest, AnUnreadableStoredValueGivesNoneAndADefaultPrintConfiguration)
{
    EncryptedStore store;
    EXPECT_EQ(await(LabelPrintConfig::fromPref()), std::nullopt) << "nothing stored";
    await(PreferenceDB::instance().putString(Preferences::labelPrintConfig,
                                             QStringLiteral(R"({"fontSize":20,"width":50})")));
    // The 20 lacks its decimal point, so the object is unreadable. fromPref answers with none
    // instead of passing the exception on, and the valid width of 50 is lost with the rest.
    EXPECT_EQ(await(LabelPrintConfig::fromPref()), std::nullopt);
    await(PreferenceDB::instance().putString(Preferences::labelPrintConfig, QStringLiteral(R"({"fontSize":16.0})")));
    const auto stored = await(LabelPrintConfig::fromPref());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->fontSize, 16.0);
    EXPECT_EQ(stored->tittleFontSize, 12.0);
}

TEST(LabelPrintConfigTest, BoundsKeepSizesAndTheWaitUsable)
{
    LabelPrintConfig wild;
    wild.width = 0;
    wild.height = 100000;
    wild.processTime = -5;
    wild.fontSize = 1e9;
    wild.barcodeWidth = 5000;
    const LabelPrintConfig bounded = wild.bounded();
    // Values below a limit are raised to it and values above are cut to it: width 0 becomes 10,
    // height 100000 becomes 300.
    EXPECT_EQ(bounded.width, 10);
    EXPECT_EQ(bounded.height, 300);
    EXPECT_EQ(bounded.processTime, 50);
    EXPECT_EQ(bounded.fontSize, 200.0);
    // The barcode limit follows the width after bounding. Width 0 is first raised to 10 mm, which
    // at 5 label pixels per millimetre allows 50, so 5000 becomes 50.
    EXPECT_EQ(bounded.barcodeWidth, 50.0) << "never wider than the label (10 mm = 50 label pixels)";
    // The wait has a limit at both ends: -5 was raised to 50 above, and 3600000 is cut to 900.
    wild.processTime = 3600000;
    EXPECT_EQ(wild.bounded().processTime, 900);
    EXPECT_EQ(LabelPrintConfig{}.bounded(), LabelPrintConfig{}) << "the defaults are within bounds";
}

TEST(POSPrinterTest, ReadsTheStoredPrinterStrictly)
{
    // The second value is left out on purpose, so the round trip also shows that an absent
    // optional comes back absent.
    const POSPrinter printer{QStringLiteral("cups-pdf:/"), std::nullopt, QStringLiteral("TarnPDF")};
    EXPECT_EQ(POSPrinter::fromJsonText(printer.toJsonText()), printer);
    EXPECT_THROW(POSPrinter::fromJsonText(QStringLiteral(R"({"vendorId":null})")), std::invalid_argument);
    EXPECT_THROW(POSPrinter::fromJsonText(QStringLiteral(R"({"deviceName":"x","productId":3})")),
                 std::invalid_argument);
    EXPECT_THROW(POSPrinter::fromJsonText(QStringLiteral("not json")), std::invalid_argument);
}

TEST(PrintNumberCheckTest, NumbersAreCheckedAgainstTheBatchBeforeAnyListIsMade)
{
    struct Case {
        const char* text;
        bool within;
    };
    // The batch has 10 pieces, numbered from 1, so both 0 and 11 are outside. True says only that
    // no number was found outside the batch, not that the text can be parsed. The two huge ranges
    // need an answer from their ends alone, and the second end does not even fit a 32-bit integer.
    const Case cases[] = {
        {"1,3,5-8", true},
        {"10", true},
        {"11", false},
        {"0", false},
        {"2-11", false},
        {"0-3", false},
        {"1-2000000000", false},
        {"1-99999999999999", false},
        {"3-2", true} /* names nothing */,
        {"1-2-3", true} /* skipped */,
        {"a,2", true} /* left to the parser */,
    };
    for (const Case& c : cases)
        EXPECT_EQ(printNumbersWithinBatch(QString::fromLatin1(c.text), 10), c.within) << c.text;
}

// Gives the content tests a batch in which only the batch number varies.
InventoryWithProductAndStatus batchOf(const QString& batchNo)
{
    InventoryWithProductAndStatus batch;
    batch.inventory.batchNo = batchNo;
    batch.product.name = QStringLiteral("Frame");
    batch.product.code = QStringLiteral("FR-1");
    batch.product.pkgMultiplier = 10;
    return batch;
}

TEST(LabelContentTest, ThePieceCodeCompanyAndBatchSpecificationsAsPrinted)
{
    QList<BatchSpecificationEntry> specs;
    // Only the exact texts "0" and "1" are printed as No and Yes. "01" stays as it is, which shows
    // that the value is compared as text and not as a number.
    for (const char* value : {"0", "1", "10", "01", "Yes"}) {
        BatchSpecificationEntry entry;
        entry.schema.name = QStringLiteral("S");
        entry.specification.value = QString::fromLatin1(value);
        specs.append(entry);
    }
    LabelPrintConfig config;
    config.timeformat = LabelTimeFromat::onlyDate;
    config.width = 0; // bounded on the way in
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9));
    const LabelContent content =
        LabelContent::make(std::nullopt, config, batchOf(QStringLiteral("B-7")), 1, {}, specs, at);
    // The piece is passed as an index from zero but printed from one, so index 1 of batch B-7
    // gives B-7-2.
    EXPECT_EQ(content.code, QStringLiteral("B-7-2"));
    EXPECT_EQ(content.companyName, QStringLiteral("Company Name"));
    EXPECT_EQ(content.time, QStringLiteral("05-Mar-2024"));
    EXPECT_EQ(content.config.width, 10);
    QStringList printed;
    for (const auto& spec : content.batchSpecs)
        printed << spec.second;
    EXPECT_EQ(printed,
              (QStringList{QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("10"), QStringLiteral("01"),
                           QStringLiteral("Yes")}));
    // With a default configuration the time follows the stored default format, date and time
    // together.
    EXPECT_EQ(LabelContent::make(QStringLiteral("Acme"), {}, batchOf(QStringLiteral("X")), 0, {}, {}, at).time,
              QStringLiteral("05-Mar-2024 14:07:09"));
}

TEST(LabelPdfTest, OnePageOfTheLabelSizeInPointsHoldingTheImage)
{
    // The pixels have the 2:3 proportions of the 100 by 150 mm label, at 7.5 pixels per
    // millimetre.
    QImage image(750, 1125, QImage::Format_RGB32);
    image.fill(Qt::white);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("label.pdf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(labelPdf(image, QSizeF(100, 150)));
    // The file is closed first so that everything is on disk before another process reads it.
    out.close();
    QProcess info;
    // pdfinfo and pdfimages must be installed; if one cannot be started, waitForFinished returns
    // false and the test stops there.
    info.start(QStringLiteral("pdfinfo"), {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    // A point is 1/72 inch, so 100 mm is 100 / 25.4 * 72 = 283.46 points and 150 mm is 425.2.
    EXPECT_TRUE(text.contains(QStringLiteral("Page size:       283.46 x 425.2 pts"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Pages:           1"))) << text.toStdString();
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    ASSERT_TRUE(images.waitForFinished(30000));
    // The listed size equals that of the source image, so the picture is embedded without being
    // resampled.
    EXPECT_TRUE(QString::fromLocal8Bit(images.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("image\\s+750\\s+1125"))));
    EXPECT_THROW(labelPdf(QImage(), QSizeF(10, 10)), std::invalid_argument);
}

} // namespace
