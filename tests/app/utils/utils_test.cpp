#include "app/connection/pocketbase_service.h"
#include "app/utils/utils.h"
#include "fixtures/await.h"
#include "fixtures/temp_app_folder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(Utils, NextNumbersCountUpTheLastRunOfDigits)
{
    const QList<QPair<QString, QString>> cases{
        {"DOC_000", "DOC_001"}, {"S_009", "S_010"}, {"P_999", "P_1000"}, {"A99B", "A100B"},
        {"INV-2024-001", "INV-2024-002"}, {"DOC_999", "DOC_1000"}, {"42", "43"},
        {"2024/INV7-A", "2024/INV8-A"}, {"ABC", ""}, {"", ""}, {"X99999999999999999999", ""},
    };
    for (const auto& [last, next] : cases)
        EXPECT_EQ(Utils::generateNextNumber(last), next) << last.toStdString();
}

TEST(Utils, PrintNumbersAndDaysOfTheYear)
{
    EXPECT_EQ(Utils::parsePrintNumberInput(QStringLiteral("1,3,5-8")), (QList<int>{1, 3, 5, 6, 7, 8}));
    EXPECT_EQ(Utils::parsePrintNumberInput(QStringLiteral("2-2")), (QList<int>{2}));
    EXPECT_EQ(Utils::parsePrintNumberInput(QStringLiteral("5-8,6")), (QList<int>{5, 6, 7, 8, 6}));
    EXPECT_TRUE(Utils::parsePrintNumberInput(QStringLiteral("1-2-3")).isEmpty());

    EXPECT_EQ(Utils::getFinancialDay(QDateTime(QDate(2025, 1, 1), QTime(23, 59))), QStringLiteral("001"));
    EXPECT_EQ(Utils::getFinancialDay(QDateTime(QDate(2025, 2, 9), QTime(0, 0))), QStringLiteral("040"));
    EXPECT_EQ(Utils::getFinancialDay(QDateTime(QDate(2024, 12, 31), QTime(12, 0))), QStringLiteral("366"));
}

TEST(Utils, RecordIdsAreFifteenLettersAndDigits)
{
    static const QRegularExpression form(QStringLiteral("^[a-z0-9]{15}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = Utils::generateRandomString();
        EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
    EXPECT_EQ(Utils::generateRandomString(5).size(), 5);
}

TEST(Utils, TheOwnerIsAdmin)
{
    EXPECT_THROW(Utils::isAdmin(), std::runtime_error);
    pb::RecordModel user;
    user.id = QStringLiteral("u1");
    for (const auto& [type, admin] : {std::pair{0, true}, std::pair{4, false}}) {
        user.data = QJsonObject{{QStringLiteral("account_type"), type}};
        PocketBaseService::instance().pb().authStore().save(QStringLiteral("t"), user);
        EXPECT_EQ(Utils::isAdmin(), admin) << type;
    }
    PocketBaseService::resetInstance();
}

TEST(Utils, CompanyLogoFileAndImageCompression)
{
    TempAppFolder folder;
    EXPECT_FALSE(await(Utils::companyLogoExists()));
    EXPECT_EQ(await(Utils::getCompanyLogo()), std::nullopt);
    await(Utils::deleteCompanyLogo());  // a missing file is no failure
    await(Utils::saveCompanyLogo(QByteArray("logo-bytes")));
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
    const QImage compressed = QImage::fromData(await(Utils::compressAndResizeImage(png)), "JPEG");
    EXPECT_EQ(compressed.size(), QSize(300, 150)) << "a narrow picture is enlarged to 300 wide";
    try {
        await(Utils::compressAndResizeImage(QByteArray("not an image")));
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to decode image.");
    }
}
