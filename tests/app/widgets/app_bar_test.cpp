/*
 * Drives the main window as a signed-in owner against a running server and checks the app bar's
 * buttons, the messages and the look of the home screen. The fixture signs in and stores the
 * company before the window opens. The tests then click real buttons and wait on the event loop,
 * because syncing, dialogs and page changes finish later. The sync service, the navigator, the
 * registry and the server connection are shared by the whole process, so each test has to leave
 * them idle and cleared.
 */
#include "app/connection/on_sync_service_listener.h"
#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/models/category_db.h"
#include "app/database/models/preference_db.h"
#include "app/domain/app_routes.h"
#include "app/widgets/app_theme.h"
#include "app/routes/app_window.h"
#include "app/widgets/hk_app_bar.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "fixtures/await.h"
#include "fixtures/screenshot.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"
#include "fixtures/temp_app_folder.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/top_message_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Counts the sync service's start and stop notices while it lives.
struct SyncNotices : OnSyncServiceListener {
    // The service is handed a bare pointer to this object, so the destructor has to withdraw it
    // before the object goes.
    SyncNotices() { SyncService::instance().addListener(this); }
    ~SyncNotices() override { SyncService::instance().removeListener(this); }
    void onSyncServiceUpdate(SyncServiceStatus status) override { heard << status; }
    // Kept as a list and not as a count, so a test can demand the exact order and notice a
    // repeated start.
    QList<SyncServiceStatus> heard;
};

// The window on "/home" for the owner of a company on a real server.
class AppBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The key is set before the first use of the preferences, which open the database.
        qputenv("TARN_DB_KEY", "Abcdef123456");
        const QString company = ServerAccounts::createCompany(server, QStringLiteral("Kaveri Castings"));
        ServerAccounts::createUser(server, QStringLiteral("owner"), company, 0);
        ServerAccounts::signIn(server, QStringLiteral("owner"));
        // The company is stored before the window starts, so the home page finds the name that a
        // test later looks for on screen.
        await(PreferenceDB::instance().putString(
            Preferences::companyData,
            QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("id"), company},
                                          {QStringLiteral("company_name"), QStringLiteral("Kaveri Castings")},
                                          {QStringLiteral("address_1"), QStringLiteral("Plot 7")},
                                          {QStringLiteral("address_2"), QStringLiteral("MIDC")},
                                          {QStringLiteral("city"), QStringLiteral("Kolhapur")},
                                          {QStringLiteral("state"), QStringLiteral("Maharashtra")},
                                          {QStringLiteral("country"), QStringLiteral("India")},
                                          {QStringLiteral("pincode"), QStringLiteral("416234")},
                                          {QStringLiteral("contact_no"), QStringLiteral("9800000000")},
                                          {QStringLiteral("type"), 0}})
                    .toJson(QJsonDocument::Compact))));
        window.start(AppRoutes::home);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    void TearDown() override
    {
        // Closing one dialog can bring another to the front, so this repeats until no modal window
        // is left.
        while (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        // A sync a test started ends before the server and the database go.
        QTRY_VERIFY_WITH_TIMEOUT(!SyncService::instance().isSyncing(), 20000);
        nav::Navigator::instance().clear();
        rx::Registry::instance().reset();
        // The value is not used; what counts is that this waits for the database to answer before
        // the teardown goes on.
        await(PreferenceDB::instance().getString(Preferences::companyData));
        QCoreApplication::processEvents();
        // Objects given to deleteLater are not deleted by a plain processEvents at this level, so
        // their deletion is forced here, while the service they may use still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PocketBaseService::resetInstance();
        // Environment variables outlive the test, so the address is removed to keep a later test
        // from using a server that is gone.
        qunsetenv("TARN_SERVER_URL");
    }
    HKAppBar* appBar() { return window.findChild<HKAppBar*>(); }

    // Members are destroyed in reverse order: the window goes first, while the folder and the
    // server it works with are still there. Keep it declared last.
    PocketBaseServer server;
    TempAppFolder folder;
    AppWindow window;
};

// Whether the text draws without a missing-glyph box, font fallback included.
bool everyGlyphDrawn(const QString& text, const QFont& font)
{
    // QTextLayout does not break at a newline character, which would itself look like a missing
    // glyph, so it is replaced by the line separator.
    QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font);
    layout.beginLayout();
    // createLine returns an invalid line once the whole text is laid out. Text without lines has
    // no glyph runs, so skipping this loop would make the check pass for anything.
    while (layout.createLine().isValid()) {}
    layout.endLayout();
    // Font fallback splits the text into one run per font used. Index 0 is the missing-glyph box
    // in a font, so it appears only where no font could supply the character.
    for (const QGlyphRun& run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return false;
    return true;
}

} // namespace

TEST_F(AppBarTest, TheSyncButtonStartsOneRunAndShowsTheBusySignWhileItRuns)
{
    HKAppBar* bar = appBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->syncButton()->isVisible());
    EXPECT_FALSE(bar->busySign()->isVisible());
    // The listener and the spy are in place before the first click, so that no early notice is
    // missed.
    SyncNotices notices;
    QSignalSpy runs(&SyncService::instance(), &SyncService::fullSyncFinished);

    // The second press comes before the busy sign is drawn: it must start nothing.
    QTest::mouseClick(bar->syncButton(), Qt::LeftButton);
    // The clicks follow each other without a return to the event loop, so it is the service's
    // state, not the hidden button, that has to stop the second run.
    QTest::mouseClick(bar->syncButton(), Qt::LeftButton);
    EXPECT_TRUE(SyncService::instance().isSyncing());
    QTRY_VERIFY_WITH_TIMEOUT(bar->busySign()->isVisible(), 5000);
    EXPECT_FALSE(bar->syncButton()->isVisible()) << "the busy sign takes the button's place";

    QTRY_COMPARE_WITH_TIMEOUT(runs.count(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(bar->syncButton()->isVisible(), 5000);
    EXPECT_FALSE(bar->busySign()->isVisible());
    // Gives a surplus notice or a second run the chance to arrive before the exact counts are
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(notices.heard, (QList<SyncServiceStatus>{SyncServiceStatus::started, SyncServiceStatus::stopped}));
    EXPECT_EQ(runs.count(), 1);
    // Nothing in the fixture stores this token directly, so a non-empty value shows that the run
    // brought it. A missing value counts as empty.
    EXPECT_EQ(await(PreferenceDB::instance().getString(Preferences::companyToken)).value_or(QString()).isEmpty(), false)
        << "the run reached the server";
}

TEST_F(AppBarTest, SignOutWithEverythingUploadedOpensTheSignInScreenAtOnce)
{
    // A precondition: with a row still waiting, the sign-out would ask first, as the next test
    // shows.
    ASSERT_TRUE(await(SyncService::instance().isAllItemSynced()));
    QTest::mouseClick(appBar()->logoutButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(nav::Navigator::instance().currentRoute(), AppRoutes::login, 5000);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing is asked";
    EXPECT_FALSE(PocketBaseService::instance().pb().authStore().model().has_value());
}

TEST_F(AppBarTest, SignOutWithARowWaitingAsksAndNoKeepsTheUserAndSyncs)
{
    // This local row has not been uploaded, which is what makes the sign-out ask.
    await(CategoryDB::instance().upsertCategory({QStringLiteral("category000001"), QStringLiteral("Wire"), 0, 1}));
    QTest::mouseClick(appBar()->logoutButton(), Qt::LeftButton);
    // The dialog has to open without a nested event loop of its own. Otherwise mouseClick would
    // not return until someone answered, and the test would hang on the line above.
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 5000);
    QWidget* question = QApplication::activeModalWidget();
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Data is not synced"));
    // The spy comes before the click on No, because that answer is what starts the sync.
    QSignalSpy runs(&SyncService::instance(), &SyncService::fullSyncFinished);
    // The button is found by its text. If no button reads No, nothing is pressed and the wait for
    // the run fails.
    for (QPushButton* button : question->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("No"))
            QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(runs.count(), 1, 20000);
    EXPECT_EQ(nav::Navigator::instance().currentRoute(), AppRoutes::home);
    EXPECT_TRUE(PocketBaseService::instance().pb().authStore().model().has_value());
}

TEST_F(AppBarTest, TheSyncServicesMessagesReachTheMessageRowAndTheSignInScreensBar)
{
    // The signal is emitted by the test itself, so the way from service to screen is checked
    // without causing a real failure.
    Q_EMIT SyncService::instance().userMessage(QStringLiteral("Internet not found\nPlease check your internet"));
    EXPECT_EQ(appBar()->messageText(), QStringLiteral("Internet not found\nPlease check your internet"));

    // After the change to the sign-in route the next message has to show in the window's own bar
    // instead of the app bar's row.
    nav::Navigator::instance().offAllNamed(AppRoutes::login);
    Q_EMIT SyncService::instance().userMessage(
        QStringLiteral("3 records from the server could not be stored and were skipped."));
    EXPECT_TRUE(window.topMessage()->isVisible());
    EXPECT_EQ(window.topMessage()->text(),
              QStringLiteral("3 records from the server could not be stored and were skipped."));
}

TEST_F(AppBarTest, TheHomeScreenAsTheOwnerSeesIt)
{
    // The application's own look, put back afterwards for the other tests.
    const QString sheet = qApp->styleSheet();
    const QFont font = QApplication::font();
    const QPalette palette = QApplication::palette();
    AppTheme::apply(*qApp);
    window.resize(1366, 768);
    // The page is opened anew once the theme and the window size are in place, so what is measured
    // below was built under them.
    nav::Navigator::instance().offAllNamed(AppRoutes::home);
    // The company's name in the drawer's header and in the page.
    const auto nameShown = [this] {
        int shown = 0;
        // Each matching visible label adds one. Exactly two are wanted, so a missing name and a
        // surplus one both fail.
        for (QLabel* label : window.findChildren<QLabel*>())
            shown += label->isVisible() && label->text() == QStringLiteral("Kaveri Castings");
        return shown == 2;
    };
    QTRY_VERIFY_WITH_TIMEOUT(nameShown(), 5000);
    auto* drawer = window.findChild<HKNavigationDrawer*>();
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(drawer->isVisible()) << "the home screen shows the drawer beside its content";
    EXPECT_TRUE(drawer->visibleEntries().contains(QStringLiteral("Dashboard")));

    // Every text shown fits its label, and every glyph is found in some font at hand.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        // Wrapped labels may hold text longer than their width, and rich text contains markup that
        // is not drawn, so measuring either would report false clipping.
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText)
            continue;
        const QFontMetrics metrics(label->font());
        // Each line is measured alone, since the width of the whole text would add up all its
        // lines. One pixel is allowed for rounding.
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width() + 1)
                << line.toStdString() << " is clipped";
        EXPECT_TRUE(everyGlyphDrawn(label->text(), label->font())) << label->text().toStdString();
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible()) {
            // A button that shows only an icon has no text, so the tooltip is added to the message
            // to identify it.
            EXPECT_TRUE(everyGlyphDrawn(button->text(), button->font()))
                << (button->text() + button->toolTip()).toStdString();
        }

    auto* title = appBar()->findChild<QLabel*>(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    // The title's centre is converted to the bar's coordinates before the comparison, as the two
    // may have different parents and origins.
    EXPECT_EQ(title->mapTo(appBar(), title->rect().center()).x(), appBar()->rect().center().x())
        << "the title is centred on its bar";

    // Only the saving is checked; the picture is not compared with an earlier one.
    EXPECT_TRUE(saveScreenshot(window, QStringLiteral("home_owner_1366x768")));
    qApp->setStyleSheet(sheet);
    QApplication::setFont(font);
    QApplication::setPalette(palette);
}
