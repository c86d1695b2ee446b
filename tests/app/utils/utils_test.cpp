/*
 * Checks the general helpers of the application: document numbers, print ranges, the day of the
 * year, record ids, the owner's rights, the company logo, deletion of the database, the restart
 * and upper-case input. The first tests are plain tables of input and expected result. The logo
 * and database tests work on real files below a TempAppFolder. The rights test goes through the
 * shared PocketBaseService, so it puts that back when done.
 */
#include "app/connection/pocketbase_service.h"
#include "app/connection/user_access.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/preference_db.h"
#include "app/utils/capital_formatter.h"
#include "app/utils/utils.h"
#include "fixtures/await.h"
#include "fixtures/temp_app_folder.h"

#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <gtest/gtest.h>

TEST(Utils, NextNumbersCountUpTheLastRunOfDigits)
{
    // Only the last run of digits is raised; what stands before and after it is kept, as in A99B
    // to A100B. Leading zeros hold the width (009 to 010) until the number outgrows it (999 to
    // 1000). A text without digits, or a run of twenty nines that exceeds even a 64-bit integer,
    // gives an empty text instead of a wrong number.
    const QList<QPair<QString, QString>> cases{
        {"DOC_000", "DOC_001"},
        {"S_009", "S_010"},
        {"P_999", "P_1000"},
        {"A99B", "A100B"},
        {"INV-2024-001", "INV-2024-002"},
        {"DOC_999", "DOC_1000"},
        {"42", "43"},
        {"2024/INV7-A", "2024/INV8-A"},
        {"ABC", ""},
        {"", ""},
        {"X99999999999999999999", ""},
    };
    for (const auto& [last, next] : cases)
        EXPECT_EQ(Utils::generateNextNumber(last), next) << last.toStdString();
}

TEST(Utils, PrintNumbersKeepOrderAndDuplicates)
{
    // A part with two dashes is skipped without harming its neighbours, so 7,1-2-3,2 still gives 7
    // and 2. 4-3 is an empty range, since 3 - 4 + 1 is 0 numbers, and is no error.
    const QList<QPair<QString, QList<int>>> cases{
        {"1,3,5-8", {1, 3, 5, 6, 7, 8}},
        {"2-2", {2}},
        {"5-8,6", {5, 6, 7, 8, 6}},
        {"1-2-3", {}},
        {"3", {3}},
        {"1,1", {1, 1}},
        {"4-3", {}},
        {"7,1-2-3,2", {7, 2}},
        {" 4 - 5 ", {4, 5}},
    };
    for (const auto& [text, numbers] : cases)
        EXPECT_EQ(Utils::parsePrintNumberInput(text, 8), numbers) << text.toStdString();
}

TEST(Utils, PrintNumbersThatAreNoNumbersOrRunBackwardsFail)
{
    // A bad part fails the whole text, even after good parts.
    for (const char* text : {"", "a", "1,,2", "5-", "-5", "1,x-3", "2.5", "1;2"})
        EXPECT_THROW(Utils::parsePrintNumberInput(QString::fromLatin1(text), 10), std::invalid_argument) << text;
    // A range may end one below its start, but no lower: 5-3 would hold 3 - 5 + 1 = -1 numbers.
    // This is a different exception from the one for unreadable text, so callers can tell them
    // apart.
    for (const char* text : {"5-3", "1,10-1"})
        EXPECT_THROW(Utils::parsePrintNumberInput(QString::fromLatin1(text), 10), std::out_of_range) << text;
}

TEST(Utils, APrintRangeIsBoundedByThePiecesTheCallerCanPrint)
{
    // A batch of 12 pieces: a range ending past it is refused before anything is listed, however
    // far past (the last ones would take gigabytes, or overflow the counter).
    for (const char* text : {"1-13", "1-300000000", "1-2147483647", "2147483646-2147483647", "3,5-99"}) {
        // The exception is caught by hand because its message is checked too. The range
        // 2147483646-2147483647 holds just two numbers and is still refused, so the limit applies
        // to the end of a range and not to its length.
        try {
            Utils::parsePrintNumberInput(QString::fromLatin1(text), 12);
            ADD_FAILURE() << text << " was accepted";
        } catch (const std::out_of_range& refused) {
            EXPECT_STREQ(refused.what(), "Please enter a valid number of barcode") << text;
        }
    }
    EXPECT_EQ(Utils::parsePrintNumberInput(QStringLiteral("1-12"), 12).size(), 12) << "the whole batch is a range";
    EXPECT_EQ(Utils::parsePrintNumberInput(QStringLiteral("13-12,40"), 12), QList<int>{40})
        << "an empty range and a single number are the printer's to judge";
    // With the largest int at both ends, an int counter stepped once past the end would overflow,
    // so the listing has to stop without that step.
    EXPECT_EQ(Utils::parsePrintNumberInput(QStringLiteral("2147483647-2147483647"), 2147483647),
              QList<int>{2147483647});
}

TEST(Utils, TheFinancialDayCountsWholeLocalDaysFromTheFirstOfJanuary)
{
    struct Case {
        QDateTime when;
        const char* day;
    };
    const QTimeZone utc = QTimeZone::utc();
    // The day is padded to three digits: 9 February is 31 + 9 = 040, and 10 April of a leap year
    // is 31 + 29 + 31 + 10 = 101. The two UTC cases hold only if the tests run in a time zone 5 h
    // 30 min east. There 18:29 UTC is 23:59 on 1 March, day 060; a minute later would be 061.
    for (const Case& c : {Case{QDateTime(QDate(2025, 1, 1), QTime(0, 0)), "001"},
                          Case{QDateTime(QDate(2025, 1, 1), QTime(23, 59)), "001"},
                          Case{QDateTime(QDate(2025, 2, 9), QTime(0, 0)), "040"},
                          Case{QDateTime(QDate(2024, 12, 31), QTime(12, 0)), "366"},
                          Case{QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), "365"},
                          Case{QDateTime(QDate(2024, 4, 10), QTime(9, 0)), "101"},
                          // 20:00 UTC on 31 December is already 1 January here (5 h 30 min east).
                          Case{QDateTime(QDate(2024, 12, 31), QTime(20, 0), utc), "001"},
                          Case{QDateTime(QDate(2025, 3, 1), QTime(18, 29), utc), "060"}})
        EXPECT_EQ(Utils::getFinancialDay(c.when), QString::fromLatin1(c.day))
            << c.when.toString(Qt::ISODate).toStdString();
}

TEST(Utils, RecordIdsAreFifteenLettersAndDigits)
{
    static const QRegularExpression form(QStringLiteral("^[a-z0-9]{15}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = Utils::generateRandomString();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        // A repeated id would not enlarge the set, so its final size shows whether all 200 were
        // different.
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
    EXPECT_EQ(Utils::generateRandomString(5).size(), 5);
}

TEST(Utils, TheOwnerIsAdmin)
{
    // Without a signed-in user the question has no answer, and isAdmin throws instead of returning
    // false. This step has to come before the first save below.
    EXPECT_THROW(PermissionsManager::isAdmin(), std::runtime_error);
    pb::RecordModel user;
    user.id = QStringLiteral("u1");
    for (const auto& [type, admin] : {std::pair{0, true}, std::pair{4, false}}) {
        user.data = QJsonObject{{QStringLiteral("account_type"), type}};
        // isAdmin takes no argument; it is steered through the user saved in the shared auth
        // store, where account type 0 counts as admin and 4 does not.
        PocketBaseService::instance().pb().authStore().save(QStringLiteral("t"), user);
        EXPECT_EQ(PermissionsManager::isAdmin(), admin) << type;
    }
    // The service lives as long as the process, so it is reset to keep this user from staying
    // signed in during later tests.
    PocketBaseService::resetInstance();
}

TEST(Utils, CompanyLogoFileAndImageCompression)
{
    TempAppFolder folder;
    EXPECT_FALSE(await(Utils::companyLogoExists()));
    EXPECT_EQ(await(Utils::getCompanyLogo()), std::nullopt);
    await(Utils::deleteCompanyLogo()); // a missing file is no failure
    await(Utils::saveCompanyLogo(QByteArray("logo-bytes")));
    // The logo must lie in the temporary folder, or the save and delete here would touch the logo
    // of a real installation.
    EXPECT_TRUE(Utils::companyLogoFile().startsWith(folder.path()));
    EXPECT_EQ(await(Utils::getCompanyLogo()), QByteArray("logo-bytes"));
    await(Utils::deleteCompanyLogo());
    EXPECT_FALSE(await(Utils::companyLogoExists()));

    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The input is PNG, but the result is decoded strictly as JPEG, so this also proves the change
    // of format. The picture grows by 300 / 120 = 2.5, which takes the height from 60 to 150.
    const QImage compressed = QImage::fromData(await(Utils::compressAndResizeImage(png)), "JPEG");
    EXPECT_EQ(compressed.size(), QSize(300, 150)) << "a narrow picture is enlarged to 300 wide";
    try {
        await(Utils::compressAndResizeImage(QByteArray("not an image")));
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to decode image.");
    }
}

TEST(Utils, ALargeNoisyPictureShrinksInStepsOfNineTenthsUntilItFits)
{
    // Noise in blocks of 4 by 4 pixels survives the scaling to 300 wide, and noise does not
    // compress: at that width it is far over the limit.
    QImage noise(1200, 1800, QImage::Format_RGB32);
    // A fixed seed gives the same picture, and so the same number of steps, on each run.
    QRandomGenerator random(7);
    // One colour per block: 1200 / 4 = 300 across and 1800 / 4 = 450 down.
    QList<QRgb> blocks(300 * 450);
    for (QRgb& block : blocks)
        block = 0xff000000u | random.bounded(0x1000000u);
    for (int y = 0; y < noise.height(); ++y) {
        // Format_RGB32 stores each pixel in 32 bits, which is what allows a line to be written as
        // QRgb values. Pixel x 5, y 9 lies in block column 1 of row 2 and takes colour 2 * 300 + 1
        // = 601.
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = blocks[(y / 4) * 300 + x / 4];
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");

    const QByteArray jpeg = await(Utils::compressAndResizeImage(png));
    EXPECT_LE(jpeg.size(), Utils::maxImageBytes);
    const QImage result = QImage::fromData(jpeg, "JPEG");
    ASSERT_FALSE(result.isNull());
    // The widths the reduction can pass through, cut to whole pixels at each step: 300, 270, 243,
    // 218, 196 and so on.
    QList<int> widths{300};
    while (widths.last() > 10)
        widths << int(widths.last() * 0.9);
    // A width outside this series gives index -1, which fails the next check as well. Index 2
    // stands for 243, reached after two reductions.
    const int step = int(widths.indexOf(result.width()));
    EXPECT_GE(step, 2) << "several steps were needed, width " << result.width();
    // Width and height are cut to whole pixels separately, so the ratio can drift slightly from
    // 1800 / 1200.
    EXPECT_NEAR(double(result.height()) / result.width(), 1.5, 0.02) << "the proportions are kept";

    // It stops at the first step that fits: the step before is still too large.
    QImage before = noise.scaledToWidth(300, Qt::SmoothTransformation);
    // Rebuilds the picture one step before the result: index 0 is the scaling to 300, so step - 1
    // reductions follow. The rounding, the smooth scaling and the quality of 85 have to match
    // compressAndResizeImage, or another picture than the rejected one is measured.
    for (int i = 1; i < step; ++i)
        before = before.scaled(int(before.width() * 0.9), int(before.height() * 0.9), Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    QByteArray larger;
    QBuffer largerBuffer(&larger);
    largerBuffer.open(QIODevice::WriteOnly);
    before.save(&largerBuffer, "JPEG", 85);
    EXPECT_GT(larger.size(), Utils::maxImageBytes);
}

TEST(Utils, DeletingTheDatabaseRemovesItsFilesAndTheLogoThenRestarts)
{
    // The second round has no logo, whose absence must not stop the deletion.
    for (const bool withLogo : {true, false}) {
        TempAppFolder folder;
        qputenv("TARN_DB_KEY", "Abcdef123456");
        // The write makes the database file exist, which the next check relies on.
        await(PreferenceDB::instance().putString(Preferences::companyToken, QStringLiteral("company00000001")));
        const QString db = QDir(folder.appDataFolder()).filePath(QStringLiteral("database.db"));
        ASSERT_TRUE(QFile::exists(db));
        // Journal files as a crash leaves them beside a closed database.
        await(InventoryAppDatabase::instance().close());
        QStringList journals;
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            QFile journal(db + QLatin1String(suffix));
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
            journal.write("left over");
            journals << journal.fileName();
        }
        if (withLogo)
            await(Utils::saveCompanyLogo(QByteArray("logo")));

        int restarts = 0;
        // The callback stands in for the real restart and refers to a local counter. Waiting for
        // the count below therefore also keeps the counter alive until the delayed call has come.
        await(Utils::deleteDB([&restarts] { ++restarts; }));
        for (const QString& file : QStringList{db, Utils::companyLogoFile()} + journals)
            EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
        EXPECT_EQ(restarts, 0) << "the restart waits a second";
        QTRY_COMPARE_WITH_TIMEOUT(restarts, 1, 5000);

        // What runs after the restart finds a new, empty database.
        EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::companyToken)), std::nullopt) << withLogo;
    }
}

TEST(Utils, TheRestartStartsTheSameProgramWithItsArguments)
{
    const Utils::Restart restart = Utils::currentRestart();
    EXPECT_EQ(restart.program, QCoreApplication::applicationFilePath());
    // The first argument is the program itself, which is already held in program, so it is left
    // out here.
    EXPECT_EQ(restart.arguments, QCoreApplication::arguments().mid(1));
    EXPECT_EQ(restart.workingDirectory, QDir::currentPath());
}

TEST(CapitalFormatter, UpperCasesTheNewTextAndKeepsItsSelection)
{
    using Value = CapitalFormatter::EditingValue;
    struct Case {
        Value newValue;
        QString text;
    };
    // The old value differs from the cases in text and selection, so any influence of it on the
    // result would show.
    const Value old{QStringLiteral("IGNORED"), 1, 2};
    for (const Case& c :
         {Case{{QStringLiteral("mh12ab"), 6, 6}, QStringLiteral("MH12AB")},
          Case{{QStringLiteral("Mh-12 aB 1234"), 2, 5}, QStringLiteral("MH-12 AB 1234")},
          Case{{QStringLiteral("GJ01"), 0, 4}, QStringLiteral("GJ01")}, Case{{QString(), 0, 0}, QString()}}) {
        const Value formatted = CapitalFormatter::formatEditUpdate(old, c.newValue);
        EXPECT_EQ(formatted, (Value{c.text, c.newValue.selectionStart, c.newValue.selectionEnd}))
            << c.newValue.text.toStdString();
    }

    // As a field's rule: typed letters appear upper-cased, the caret stays after them.
    QLineEdit field;
    CapitalFormatter formatter;
    field.setValidator(&formatter);
    // Keys arrive one at a time, so the formatter runs on each partial text and not just on the
    // final one.
    QTest::keyClicks(&field, QStringLiteral("mh12"));
    EXPECT_EQ(field.text(), QStringLiteral("MH12"));
    // The caret is put between H and 1. Replacing the field's text could throw it to the end, at
    // 5; it must stand at 3, right after the new X.
    field.setCursorPosition(2);
    QTest::keyClicks(&field, QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("MHX12"));
    EXPECT_EQ(field.cursorPosition(), 3);
}
