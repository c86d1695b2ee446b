/*
 * Exercises the frame around the pages: the window and its route guards, the drawer's entries, the
 * message row, the floating message and the confirmation dialog. Tests that need rights create a
 * SignedInUser for a scope, then drive the window or a lone widget with keys, clicks and resizes
 * and read the result from the Navigator or the widget itself. The Navigator and the registry are
 * shared by the process, so TearDown empties them and waits for the store before the temporary
 * folder goes away.
 */
#include "app/domain/app_routes.h"
#include "app/widgets/app_bar_controller.h"
#include "app/routes/app_window.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_app_bar.h"
#include "app/widgets/hk_layout.h"
#include "app/widgets/hk_navigation_drawer.h"
#include <QToolButton>
#include "app/database/models/preference_db.h"
#include "fixtures/await.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/temp_app_folder.h"
#include "fixtures/user_input.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/top_message_bar.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

class FrameTest : public ::testing::Test {
protected:
    // Set before the test body runs, so the key is in the environment when the store is first
    // used.
    void SetUp() override { qputenv("TARN_DB_KEY", "Abcdef123456"); }
    void TearDown() override
    {
        // Pages and registry go first, so that they queue nothing more behind the read that is
        // awaited next.
        nav::Navigator::instance().clear();
        rx::Registry::instance().reset();
        // The worker answers in order: once this read is back, the screens' reads are too.
        await(PreferenceDB::instance().getString(Preferences::companyData));
        // Delivers the answers posted to this thread; the deferred deletes are then sent
        // separately, so no page outlives the folder.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TempAppFolder folder;
};

// The title is the page's object name, or an empty string when there is no page or it is not a
// widget.
QString pageTitle(nav::Navigator& navigator)
{
    auto* page = qobject_cast<QWidget*>(navigator.currentPage());
    return page ? page->objectName() : QString();
}

} // namespace

TEST_F(FrameTest, TheWindowOpensOnTheSignInRouteAndTheGuardsSendOthersHome)
{
    AppWindow window;
    window.start(AppRoutes::login);
    window.show();
    EXPECT_GE(window.minimumWidth(), 800);
    EXPECT_GE(window.minimumHeight(), 600);
    // Qt holds a resize to the minimum size, so asking for 400 by 300 leaves the width at 800 or
    // more.
    window.resize(400, 300);
    EXPECT_GE(window.width(), 800);
    auto& navigator = nav::Navigator::instance();
    EXPECT_EQ(navigator.currentRoute(), AppRoutes::login);
    saveScreenshot(window, QStringLiteral("login"));

    // The ten are the eight routes visited by the cases below, plus login and home. A new route
    // changes this count and needs a case of its own if a guard stands before it.
    EXPECT_EQ(navigator.routes().routes().size(), 10);
    {
        // Has a right on "product" and on nothing else. The braces end this user's life before the
        // owner is created further down, so the two never overlap.
        SignedInUser worker(4, {{QStringLiteral("product"), 2}});
        struct Case {
            QString route;
            QString landsOn;
        };
        for (const Case& c :
             {Case{AppRoutes::dashboard, AppRoutes::home}, Case{AppRoutes::products, AppRoutes::products},
              Case{AppRoutes::inventory, AppRoutes::home}, Case{AppRoutes::users, AppRoutes::home},
              Case{AppRoutes::clients, AppRoutes::home}, Case{AppRoutes::report, AppRoutes::home},
              Case{AppRoutes::settings, AppRoutes::settings}, Case{AppRoutes::registration, AppRoutes::registration}}) {
            // A redirected call returns true as well, so the return value does not tell where the
            // guard led; currentRoute() does. For this worker dashboard, inventory, users, clients
            // and report end on home.
            ASSERT_TRUE(navigator.offAllNamed(c.route)) << c.route.toStdString();
            EXPECT_EQ(navigator.currentRoute(), c.landsOn) << c.route.toStdString();
        }
        navigator.offAllNamed(AppRoutes::home);
        window.resize(1000, 700);
        QCoreApplication::processEvents();
        saveScreenshot(window, QStringLiteral("home"));
    }
    SignedInUser owner = SignedInUser::owner();
    for (const QString& route : {AppRoutes::dashboard, AppRoutes::users, AppRoutes::report}) {
        navigator.offAllNamed(route);
        EXPECT_EQ(navigator.currentRoute(), route) << "the owner passes every guard";
    }
    navigator.offAllNamed(AppRoutes::dashboard);
    window.resize(1400, 800);
    QCoreApplication::processEvents();
    saveScreenshot(window, QStringLiteral("dashboard_wide"));
    EXPECT_EQ(pageTitle(navigator), QStringLiteral("Dashboard"));
    // Lies on top of the dashboard, giving the first Escape a page to take away. The second Escape
    // finds the dashboard alone and has to leave it.
    navigator.toNamed(AppRoutes::settings);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(navigator.currentRoute(), AppRoutes::dashboard) << "Escape goes back a page";
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(navigator.currentRoute(), AppRoutes::dashboard) << "but never past the first";
}

TEST_F(FrameTest, TheDrawerShowsWhatTheRightsAllow)
{
    // Builds a new drawer at each call, so that its entries follow from whoever is signed in at
    // that moment.
    const auto entries = [] {
        HKNavigationDrawer drawer;
        return drawer.visibleEntries();
    };
    QStringList owner;
    {
        SignedInUser user = SignedInUser::owner();
        owner = entries();
    }
    // "Home" is for users without the dashboard: the clerk below gets "Home" and no "Dashboard",
    // the owner the reverse.
    EXPECT_FALSE(owner.contains(QStringLiteral("Home")));
    for (const char* title :
         {"Dashboard", "Add Sale Product", "Add Supplier", "Inventory Entry", "Challan Entry(Inward)",
          "View Batch History", "Customer Register", "Manage Stock (Sale)", "Manage Stock (Purchase)", "Settings"})
        EXPECT_TRUE(owner.contains(QString::fromLatin1(title))) << title;

    // The whole list is compared, order included. With "client" at 1 both client editors appear,
    // while with "product" at 2 neither product editor does. With "inventory" at 0 the "Inventory
    // Entry" heading still shows, although none of its entries follows it.
    SignedInUser clerk(
        4, {{QStringLiteral("product"), 2}, {QStringLiteral("client"), 1}, {QStringLiteral("inventory"), 0}});
    EXPECT_EQ(
        entries(),
        (QStringList{QStringLiteral("Home"), QStringLiteral("Master Entry"), QStringLiteral("Add Customer"),
                     QStringLiteral("Add Supplier"), QStringLiteral("Inventory Entry"), QStringLiteral("Register"),
                     QStringLiteral("Product Stock Register"), QStringLiteral("Settings")}));
}

TEST_F(FrameTest, TheMessageRowShowsAMessageForThreeSeconds)
{
    SignedInUser owner = SignedInUser::owner();
    HKLayout layout(new QLabel(QStringLiteral("body")), QStringLiteral("Page"));
    // One pixel below the limit and then exactly on it, which shows that 1300 itself already
    // counts as wide.
    layout.resize(1299, 700);
    layout.show();
    EXPECT_FALSE(layout.drawerIsFixed()) << "below 1300 the drawer slides out";
    layout.resize(1300, 700);
    EXPECT_TRUE(layout.drawerIsFixed());

    EXPECT_EQ(AppBarController::toastDuration, std::chrono::milliseconds(3000));
    GetViews::showSnackBar(QStringLiteral("Document saved successfully"));
    HKAppBar* bar = layout.appBar();
    EXPECT_EQ(bar->messageText(), QStringLiteral("Document saved successfully"));
    // Keeps the event loop running until the text is gone. The limit of 6000 ms is twice the
    // message's 3000 ms, which leaves room for a slow machine without letting a message that stays
    // pass.
    QTRY_VERIFY_WITH_TIMEOUT(bar->messageText().isEmpty(), 6000);

    // A second message shows that the row can be used again after a timeout, and that its button
    // empties it without waiting for the timer.
    GetViews::showSnackBar(QStringLiteral("Closed at once"));
    QTest::mouseClick(bar->messageCloseButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->messageText().isEmpty());
}

TEST_F(FrameTest, OnTheSignInScreenAMessageFloatsAtTheTop)
{
    AppWindow window;
    window.start(AppRoutes::login);
    window.show();
    GetViews::showSnackBar(QStringLiteral("No internet connection"));
    EXPECT_TRUE(window.topMessage()->isVisible());
    EXPECT_EQ(window.topMessage()->text(), QStringLiteral("No internet connection"));
    // True although the sign-in page is the only one: closing the message already counts as having
    // gone back.
    EXPECT_TRUE(nav::Navigator::instance().back()) << "back closes the message first";
    EXPECT_FALSE(window.topMessage()->isVisible());
}

// Escape takes away what lies on top first: the pop-up message over an open question, and
// only the next Escape the question, without an answer.
TEST_F(FrameTest, EscapeClosesTheMessageBeforeTheDialogUnderIt)
{
    AppWindow window;
    window.start(AppRoutes::login);
    window.show();
    QApplication::setActiveWindow(&window);
    bool answered = false;
    // Held in a QPointer because the dialog may be deleted on closing, and the checks after the
    // second Escape still ask about it.
    QPointer<QDialog> dialog = GetViews::confirmationDialog(QStringLiteral("Delete"), QStringLiteral("Are you sure?"),
                                                            [&](bool) { answered = true; });
    UserInput::settle();
    GetViews::showSnackBar(QStringLiteral("No internet connection"));
    ASSERT_TRUE(window.topMessage()->isVisible());
    // Sent to the widget that has the focus, as a real key would be, with the dialog as the target
    // when nothing has it.
    UserInput::key(Qt::Key_Escape, QApplication::focusWidget() ? QApplication::focusWidget() : dialog.data());
    EXPECT_FALSE(window.topMessage()->isVisible());
    ASSERT_TRUE(dialog && dialog->isVisible()) << "the question stays under the closed message";
    UserInput::key(Qt::Key_Escape, QApplication::focusWidget() ? QApplication::focusWidget() : dialog.data());
    // Deleted and merely hidden both count as closed.
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_FALSE(answered);
}

// An impatient user's second press reaches the question while it closes: still one answer.
TEST_F(FrameTest, TheConfirmationAnswersOnceToAQuickSecondPress)
{
    AppWindow window;
    window.start(AppRoutes::login);
    window.show();
    // Pairs a name for the failure message with a way of pressing "Yes" twice before the first
    // press has been fully dealt with.
    struct Case {
        const char* name;
        std::function<void(QPushButton* yes)> pressTwice;
    };
    const Case cases[] = {
        {"two clicks", [](QPushButton* yes) { UserInput::clickTwice(yes); }},
        {"two key presses",
         [](QPushButton* yes) {
             // Both presses are queued before settle() runs the event loop, so the second is
             // already waiting when the first one answers.
             UserInput::postKey(Qt::Key_Space, yes);
             UserInput::postKey(Qt::Key_Space, yes);
             UserInput::settle();
         }},
    };
    for (const Case& c : cases) {
        // Counts answers instead of storing the last one, since a repeated answer would carry the
        // same value and go unseen.
        int answers = 0;
        QDialog* dialog = GetViews::confirmationDialog(QStringLiteral("Delete"), QStringLiteral("Are you sure?"),
                                                       [&](bool) { ++answers; });
        QPushButton* yes = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Yes"))
                yes = button;
        ASSERT_TRUE(yes);
        // The dialog may delete itself once it is answered, so neither it nor its button is
        // touched after this call.
        c.pressTwice(yes);
        EXPECT_EQ(answers, 1) << c.name;
    }
}

TEST_F(FrameTest, TheConfirmationAnswersAndEscapeClosesItWithoutAnAnswer)
{
    AppWindow window;
    window.start(AppRoutes::login);
    window.show();
    // An empty answer means that the callback must not run at all, which is what Escape has to
    // give.
    struct Case {
        const char* press;
        std::optional<bool> answer;
    };
    for (const Case& c : {Case{"Yes", true}, Case{"No", false}, Case{"Escape", std::nullopt}}) {
        std::optional<bool> answer;
        // Starts as true so that a callback that never ran cannot satisfy the check for "Yes" and
        // "No" further down.
        bool openWhenAnswered = true;
        QDialog* dialog =
            GetViews::confirmationDialog(QStringLiteral("Delete"), QStringLiteral("Are you sure?"), [&](bool value) {
                // Writes into locals of this iteration, so the answer has to come before the
                // iteration ends.
                answer = value;
                openWhenAnswered = QApplication::activeModalWidget() != nullptr;
            });
        QPointer<QDialog> alive = dialog;
        ASSERT_TRUE(dialog->isModal());
        if (QString::fromLatin1(c.press) == QStringLiteral("Escape")) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // The loop goes on to read further buttons after the click. That holds because the
            // dialog is deleted later through the event loop and not during the click itself.
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QString::fromLatin1(c.press))
                    QTest::mouseClick(button, Qt::LeftButton);
        }
        // Carries out the delete that closing may have scheduled, so that the QPointer shows the
        // final state.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(answer, c.answer) << c.press;
        EXPECT_TRUE(!alive || !alive->isVisible()) << c.press;
        if (c.answer) {
            EXPECT_FALSE(openWhenAnswered) << "the dialog is closed before its answer runs";
        }
    }
}
