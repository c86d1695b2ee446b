/*
 * Checks the way from an appcast feed to a reported release: comparing versions, parsing the XML,
 * choosing the newest release and fetching the feed over HTTP. The parsing tests work on text in
 * memory. The server tests write a feed into the folder a test server publishes and let an
 * AppUpdater fetch it, which needs setFeedURL to be awaited before a check.
 */
#include "fixtures/await.h"
#include "fixtures/pocketbase_server.h"
#include "app/utils/app_version.h"
#include "platform/updater/app_updater.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

using updater::AppcastItem;
using updater::AppUpdater;

namespace {

// Builds a feed with one item per pair of version and download address, in the order given. The
// values go in unescaped, so they must not hold characters such as & or a quote. The two-argument
// arg() fills both %1 marks and %2 in one pass.
QByteArray appcast(const QList<QPair<QString, QString>>& releases)
{
    QByteArray xml = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel><title>Tarn</title>)";
    for (const auto& [version, url] : releases)
        xml += QStringLiteral(
                   R"(<item><title>Version %1</title><enclosure url="%2" sparkle:version="%1" length="0"/></item>)")
                   .arg(version, url)
                   .toUtf8();
    return xml + "</channel></rss>";
}

} // namespace

TEST(AppcastVersions, CompareByNumberPartByPart)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Missing parts count as zero, so 1.0 equals 1.0.0, and parts compare as numbers, so 1.10.0 is
    // above 1.9.0 and 2 below 10. With a suffix, 1.0.0-beta ranks above 1.0.0.
    for (const Case& c :
         {Case{"1.0.0", "1.0.0", 0}, Case{"1.0", "1.0.0", 0}, Case{"1.10.0", "1.9.0", 1}, Case{"1.0.1", "1.0.0", 1},
          Case{"0.9", "1.0", -1}, Case{"2", "10", -1}, Case{"1.0.0-beta", "1.0.0", 1}}) {
        EXPECT_EQ(updater::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected)
            << c.a << " vs " << c.b;
        // Swapping the two sides must flip the sign, or the newest release would depend on the
        // order of the feed.
        EXPECT_EQ(updater::compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -c.expected)
            << c.b << " vs " << c.a;
    }
}

TEST(AppcastParsing, ReadsEveryReleaseWithAVersionAndAnAddress)
{
    // The version may be an attribute of the enclosure or an element of its own. The last two
    // items lack a version or an address and are dropped, which leaves 2 of 4; otherwise 9.0.0
    // would count as newest with nothing to download.
    const QByteArray xml = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
  <item><title>Attribute</title><enclosure url="https://example.test/a.exe" sparkle:version="1.2.0" sparkle:shortVersionString="1.2"/></item>
  <item><title>Element</title><sparkle:version>1.3.0</sparkle:version><enclosure url="https://example.test/b.exe"/></item>
  <item><title>No version</title><enclosure url="https://example.test/c.exe"/></item>
  <item><title>No address</title><sparkle:version>9.0.0</sparkle:version></item>
</channel></rss>)";
    const QList<AppcastItem> items = updater::parseAppcast(xml);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0),
              (AppcastItem{QStringLiteral("Attribute"), QStringLiteral("1.2.0"), QStringLiteral("1.2"),
                           QUrl(QStringLiteral("https://example.test/a.exe"))}));
    EXPECT_EQ(items.at(1).version, QStringLiteral("1.3.0"));
    // Without a short version the full one is displayed.
    EXPECT_EQ(items.at(1).displayVersion, QStringLiteral("1.3.0"));
    // XML that breaks off is an error and not an empty list, so a damaged feed cannot pass for "no
    // update".
    EXPECT_THROW(updater::parseAppcast("<rss><channel><item>"), std::runtime_error);
}

TEST(AppcastParsing, TheNewestNewerReleaseWins)
{
    // The newest stands in the middle, so taking simply the first or the last item would fail.
    const QList<AppcastItem> items =
        updater::parseAppcast(appcast({{QStringLiteral("1.1.0"), QStringLiteral("https://example.test/1.1")},
                                       {QStringLiteral("1.3.0"), QStringLiteral("https://example.test/1.3")},
                                       {QStringLiteral("1.2.0"), QStringLiteral("https://example.test/1.2")}}));
    EXPECT_EQ(updater::newestNewerThan(items, QStringLiteral("1.0.0"))->version, QStringLiteral("1.3.0"));
    // An equal version is not newer, and the result is then empty.
    EXPECT_FALSE(updater::newestNewerThan(items, QStringLiteral("1.3.0")));
    EXPECT_FALSE(updater::newestNewerThan(items, QStringLiteral("2.0")));
}

// The server serves the appcast from its public folder, as the application's server does.
class AppUpdaterServer : public ::testing::Test {
protected:
    // The server receives the folder's path while the folder is still empty; the subfolder is
    // added afterwards. publish() depends on it, because QFile does not create folders.
    AppUpdaterServer() : server(publicDir()) { QDir(folder.path()).mkpath(QStringLiteral("windows")); }
    QString publicDir() { return folder.path(); }
    // Truncating lets a new feed replace the former one within a test. The file is closed on
    // leaving the function, so the whole text is written before the server is asked for it.
    void publish(const QByteArray& xml)
    {
        QFile file(folder.path() + QStringLiteral("/windows/appcast.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml);
    }
    QUrl feed() const { return server.baseUrl().resolved(QUrl(QStringLiteral("/windows/appcast.xml"))); }

    // Must stand before server: its path is needed to build the server, and it is removed only
    // after the server has gone.
    QTemporaryDir folder;
    PocketBaseServer server;
};

TEST_F(AppUpdaterServer, ReportsANewerReleaseAndStaysSilentOtherwise)
{
    AppUpdater updater(QStringLiteral("1.0.0"));
    await(updater.setFeedURL(feed()));
    QSignalSpy found(&updater, &AppUpdater::updateFound);

    struct Case {
        const char* offered;
        bool reported;
    };
    for (const Case& c : {Case{"1.0.1", true}, Case{"1.0.0", false}, Case{"0.9.9", false}}) {
        publish(appcast({{QString::fromLatin1(c.offered), QStringLiteral("https://example.test/tarn-setup.exe")}}));
        // The spy gathers signals over the whole loop, so it is emptied before each check to count
        // that one alone.
        found.clear();
        await(updater.checkForUpdatesInBackground());
        EXPECT_EQ(found.size(), c.reported ? 1 : 0) << c.offered;
    }
    publish(appcast({{QStringLiteral("1.2.0"), QStringLiteral("https://example.test/tarn-1.2.0.exe")}}));
    // This call hands the release back as a value, where the background check reports it by
    // signal.
    const std::optional<AppcastItem> newer = await(updater.checkForUpdateInformation());
    ASSERT_TRUE(newer);
    EXPECT_EQ(newer->downloadUrl, QUrl(QStringLiteral("https://example.test/tarn-1.2.0.exe")));
    EXPECT_TRUE(AppUpdater::messageFor(*newer, updater.currentVersion())
                    .contains(QStringLiteral("https://example.test/tarn-1.2.0.exe")));
}

TEST_F(AppUpdaterServer, AMissingFeedFails)
{
    AppUpdater updater(QStringLiteral("1.0.0"));
    await(updater.setFeedURL(feed()));
    // Nothing was published, so there is no feed to fetch. That has to throw, since an empty
    // result would mean there is no newer release.
    EXPECT_THROW(await(updater.checkForUpdateInformation()), std::runtime_error);
}

TEST_F(AppUpdaterServer, AnUpdaterGoneBeforeTheFeedAnswersIsNotTouched)
{
    publish(appcast({{QStringLiteral("1.0.1"), QStringLiteral("https://example.test/tarn-setup.exe")}}));
    auto updater = std::make_unique<AppUpdater>(QStringLiteral("1.0.0"));
    await(updater->setFeedURL(feed()));
    QSignalSpy found(updater.get(), &AppUpdater::updateFound);
    // Started but not awaited, so the updater can be destroyed while its request is under way. The
    // task must then end by itself without emitting the signal, although 1.0.1 would be newer.
    QCoro::Task<void> check = updater->checkForUpdatesInBackground();
    updater.reset();
    await(std::move(check));
    EXPECT_EQ(found.size(), 0);
}

TEST(AppUpdaterProject, TheProjectsOwnAppcastOffersNothingNewerThanThisBuild)
{
    PocketBaseServer server;
    AppUpdater updater(AppVersion::current);
    await(updater.setFeedURL(server.baseUrl().resolved(QUrl(QStringLiteral("/windows/appcast.xml")))));
    // Fails as soon as the served feed names a release above AppVersion::current, so the two have
    // to be raised together or the build first.
    EXPECT_FALSE(await(updater.checkForUpdateInformation()));
}
