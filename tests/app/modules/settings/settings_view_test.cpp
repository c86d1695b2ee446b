/*
 * Checks the settings page inside the application's window: which tiles a user sees, how they are
 * laid out at two widths, and how the Printer tile follows the chosen printer. A test signs in its
 * user and stores any preference first, then calls open, which navigates to the page and returns
 * it once loaded. The navigator and the registry are shared by the whole process, so TearDown
 * empties both between tests.
 */
#include "app/database/models/preference_db.h"
#include "app/modules/settings/controllers/settings_controller.h"
#include "app/modules/settings/views/settings_tile.h"
#include "app/modules/settings/views/settings_view.h"
#include "app/domain/app_routes.h"
#include "app/routes/app_window.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/user_input.h"
#include "app/widgets/get_views.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class SettingsViewTest : public ::testing::Test {
protected:
    // The user must be signed in before this call, since the tiles depend on their rights. Gives
    // null when the page that ends up current is not the settings view.
    SettingsView* open(int width)
    {
        // Qt holds a resize to the window's minimum size, so the minimum is lifted first to let
        // the window become as narrow as 600.
        window.setMinimumSize(0, 0);
        window.resize(width, 768);
        window.start(AppRoutes::login);
        window.show();
        QApplication::setActiveWindow(&window);
        nav::Navigator::instance().offAllNamed(AppRoutes::settings);
        // Pending work of the store is finished first and the events it leaves are handled next,
        // so the caller sees tiles already filled from the preferences.
        store.settle();
        QCoreApplication::processEvents();
        return qobject_cast<SettingsView*>(nav::Navigator::instance().currentPage());
    }
    // isVisibleTo asks whether a tile is hidden within the page, whatever the state of the window
    // around it. The order of tiles() is kept, and the tests compare it too.
    static QStringList titles(SettingsView* view)
    {
        QStringList shown;
        for (SettingsTile* tile : view->tiles())
            if (tile->isVisibleTo(view))
                shown.append(tile->title());
        return shown;
    }
    void TearDown() override
    {
        // Dialogs go first, then the pages, and the registry last, so pages are cleared while
        // their controllers are still registered. One test also calls this by hand between two
        // users, so it has to bear running twice.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->close();
        nav::Navigator::instance().clear();
        rx::Registry::instance().reset();
        QCoreApplication::processEvents();
    }
    EncryptedStore store;
    AppWindow window;
};

TEST_F(SettingsViewTest, TheOwnerSeesAllNineTilesTwoALineOnAWideWindow)
{
    SignedInUser owner = SignedInUser::owner();
    SettingsView* view = open(1366);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(titles(view),
              (QStringList{"Printer", "Label Print Config", "Users", "Product Category", "Product Specifications",
                           "Batch Specifications", "Departments", "Company Details", "Client Details"}));
    EXPECT_EQ(view->tile(QStringLiteral("Printer"))->subtitle(), QStringLiteral("Select Default Printer"));
    const SettingsTile* category = view->tile(QStringLiteral("Product Category"));
    const SettingsTile* specs = view->tile(QStringLiteral("Product Specifications"));
    // An equal top and a smaller x mean two tiles side by side on one line. The Users tile is then
    // compared with such a half-line tile: if that one is 400 wide, Users must be wider than 600.
    EXPECT_EQ(category->y(), specs->y());
    EXPECT_LT(category->x(), specs->x());
    const SettingsTile* users = view->tile(QStringLiteral("Users"));
    EXPECT_GT(users->width(), category->width() * 3 / 2) << "the Users tile takes the card's whole width";
    saveScreenshot(window, QStringLiteral("settings_1366"));
}

TEST_F(SettingsViewTest, AtSixHundredEveryTileTakesAWholeLine)
{
    SignedInUser owner = SignedInUser::owner();
    SettingsView* view = open(600);
    ASSERT_NE(view, nullptr);
    // Tops are taken in the page's coordinates, because y() counts from a tile's own parent and
    // tiles under different parents could share a value. A top seen twice means two tiles on one
    // line.
    QList<int> lines;
    for (SettingsTile* tile : view->tiles()) {
        const int top = tile->mapTo(view, QPoint()).y();
        EXPECT_FALSE(lines.contains(top)) << tile->title().toStdString();
        lines.append(top);
    }
    saveScreenshot(window, QStringLiteral("settings_600"));
}

TEST_F(SettingsViewTest, AUserWhoIsNotTheOwnerSeesOnlyTheirTiles)
{
    {
        // The inner block ends this sign-in before the next user is made, and the TearDown inside
        // it drops the page, so the second open builds its tiles from the new rights.
        SignedInUser clerk(4, {{QStringLiteral("product"), 2}});
        SettingsView* view = open(1366);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(titles(view),
                  (QStringList{"Printer", "Label Print Config", "Product Category", "Product Specifications"}));
        TearDown();
    }
    // A client right with the value 0 is already enough to show the client tile, which comes last
    // in the page's order.
    SignedInUser withClients(4, {{QStringLiteral("client"), 0}});
    SettingsView* view = open(1366);
    EXPECT_EQ(titles(view).last(), QStringLiteral("Client Details"));
}

TEST_F(SettingsViewTest, PrinterTileFollowsThePickerAndCloseKeepsIt)
{
    SignedInUser owner = SignedInUser::owner();
    // Stored before the page opens, so the tile has to get its text from the preference. Only the
    // device is given, and that is what the tile shows.
    await(PreferenceDB::instance().putString(
        Preferences::selectedPrinter,
        QStringLiteral(R"({"deviceName":"ipp://desk","vendorId":null,"productId":null})")));
    SettingsView* view = open(1366);
    SettingsTile* printer = view->tile(QStringLiteral("Printer"));
    ASSERT_TRUE(eventually([&] { return printer->subtitle() == QStringLiteral("ipp://desk"); }));
    printer->setFocus();
    QTest::keyClick(printer, Qt::Key_Return);
    QDialog* picker = ScreenDriver::waitForDialog(QStringLiteral("Select Device"));
    ASSERT_NE(picker, nullptr);
    // Closing the picker without a choice must change nothing; the events are handled first so
    // that a late change would still be noticed.
    ScreenDriver::button(picker, QStringLiteral("Close"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(printer->subtitle(), QStringLiteral("ipp://desk"));
    // This is the controller the open page uses, so the tile changes without a reload. The
    // subtitle is read straight away, with no polling: the update has to happen within the call.
    rx::Registry::instance().find<SettingsController>()->selectPrinter(
        POSPrinter{QStringLiteral("ipp://label"), {}, {}});
    EXPECT_EQ(printer->subtitle(), QStringLiteral("ipp://label")) << "a printer without a name by its url";
    // Two queues of cups-pdf share the url cups-pdf:/; the tile tells them by their names.
    rx::Registry::instance().find<SettingsController>()->selectPrinter(
        POSPrinter{QStringLiteral("cups-pdf:/"), QStringLiteral("Generic CUPS-PDF Printer"), QStringLiteral("Labels")});
    EXPECT_EQ(printer->subtitle(), QStringLiteral("Labels"));
}

// A printer chosen while printing (the page left open beneath) is the one the tile shows.
TEST_F(SettingsViewTest, APrinterChosenWhilePrintingIsShownOnTheTile)
{
    SignedInUser owner = SignedInUser::owner();
    SettingsView* view = open(1366);
    SettingsTile* printer = view->tile(QStringLiteral("Printer"));
    EXPECT_EQ(printer->subtitle(), QStringLiteral("Select Default Printer"));

    // The task is kept so that the test can click while the picker waits, and can see when it
    // ends. The callback does nothing, so the tile cannot have learnt of the choice through it.
    QCoro::Task<void> picking =
        GetViews::printerDevicesDialog([](bool, std::optional<POSPrinter>) {},
                                       QList<POSPrinter>{POSPrinter{QStringLiteral("ipp://labels"), {}, {}}});
    auto* list = qobject_cast<QListWidget*>(
        ScreenDriver::waitForDialog(QStringLiteral("Select Device"))->findChild<QListWidget*>(QStringLiteral("printers")));
    ASSERT_NE(list, nullptr);
    UserInput::click(list->viewport(), list->visualItemRect(list->item(0)).center());
    ASSERT_TRUE(eventually([&] { return picking.isReady(); }));
    EXPECT_TRUE(eventually([&] { return printer->subtitle() == QStringLiteral("ipp://labels"); }))
        << printer->subtitle().toStdString();
}

TEST_F(SettingsViewTest, AnUnreadableStoredPrinterShowsNone)
{
    SignedInUser owner = SignedInUser::owner();
    // "[1]" is valid JSON but an array where an object is expected, so no printer comes out of it
    // and the tile reads as if nothing were stored.
    await(PreferenceDB::instance().putString(Preferences::selectedPrinter, QStringLiteral("[1]")));
    SettingsView* view = open(1366);
    store.settle();
    EXPECT_EQ(view->tile(QStringLiteral("Printer"))->subtitle(), QStringLiteral("Select Default Printer"));
}

} // namespace
