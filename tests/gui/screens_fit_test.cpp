#include "app/modules/dashboard/dashboard_fixture.h"
#include "app/modules/inventory/views/batch_maker.h"
#include "app/routes/app_window.h"
#include "app/routes/screen_openers.h"
#include "app/modules/settings/views/add_batch_specification_schema.h"
#include "app/modules/settings/views/product_specs_dialog.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/screens.h"
#include "app/widgets/hk_drawer_items.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "fixtures/app_screen.h"
#include "fixtures/layout_check.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/themed_app.h"
#include "platform/navigation/navigator.h"

#include <QApplication>
#include <QDialog>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace DashboardFixture;

namespace {

struct Entry {
    QString group; // "" for an entry of its own
    QString title;
};

QString fileName(QString name)
{
    for (QChar& c : name)
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    return name;
}

QList<QDialog*> openDialogs()
{
    QList<QDialog*> open;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
            open.append(dialog);
    return open;
}

class ScreensFitTest : public ::testing::TestWithParam<QSize> {
protected:
    // The screens as the application shows them: the real screen behind every entry (not the
    // placeholder of a module not installed), with the theme.
    static void SetUpTestSuite()
    {
        installScreenOpeners();
        theme = new ThemedApp;
    }
    static void TearDownTestSuite()
    {
        delete theme;
        theme = nullptr;
    }
    static inline ThemedApp* theme = nullptr;
    void SetUp() override { seed(store); }
    void TearDown() override
    {
        AppScreen::closeAll();
        drain(store);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The entries of the drawer the current page shows, as the owner sees them.
    QList<Entry> drawerEntries() const
    {
        QList<Entry> entries;
        auto* page = qobject_cast<QWidget*>(nav::Navigator::instance().currentPage());
        auto* drawer = page ? page->findChild<HKNavigationDrawer*>() : nullptr;
        if (!drawer)
            return entries;
        for (HKDrawerItems* group : drawer->findChildren<HKDrawerItems*>())
            for (HKDrawerSubItems* item : group->findChildren<HKDrawerSubItems*>())
                if (item->allowed())
                    entries.append({group->objectName(), item->objectName()});
        for (QPushButton* own : drawer->findChildren<QPushButton*>())
            if (own->property("drawerEntry").toBool() && !qobject_cast<HKDrawerSubItems*>(own))
                entries.append({QString(), own->objectName()});
        return entries;
    }

    // Lets the screen settle: its reads answered, its layout done, a dialog it opens shown.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            drain(store);
            QTest::qWait(20);
        }
        // A message sliding in is where it stops only once its animation ends.
        (void)QTest::qWaitFor(
            [&] {
                const auto running = window.findChildren<QPropertyAnimation*>();
                return std::none_of(running.begin(), running.end(), [](const QPropertyAnimation* a) {
                    return a->state() == QAbstractAnimation::Running;
                });
            },
            2000);
    }

    // The three checks on the window and every dialog open over it, each saved as a picture.
    void expectFits(const QString& name)
    {
        settle();
        const QSize size = GetParam();
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());
        EXPECT_EQ(LayoutCheck::faults(&window, size), QStringList()) << name.toStdString();
        EXPECT_TRUE(saveScreenshot(window, QStringLiteral("fit_") + fileName(name) + suffix));
        for (QDialog* dialog : openDialogs()) {
            const QString dialogName = name + QStringLiteral("__") + dialog->windowTitle();
            EXPECT_EQ(LayoutCheck::faults(dialog, size), QStringList()) << dialogName.toStdString();
            saveScreenshot(*dialog, QStringLiteral("fit_") + fileName(dialogName) + suffix);
            dialog->close();
        }
    }

    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    AppWindow window;
};

} // namespace

TEST(AppWindowSize, OpensAtASizeTheScreenHasRoomFor)
{
    struct Case {
        QSize available;
        QSize opens;
    };
    // The title bar takes 30 pixels of the free height.
    for (const Case& c : {Case{QSize(1920, 1050), QSize(1280, 800)}, Case{QSize(1366, 740), QSize(1280, 710)},
                          Case{QSize(1280, 800), QSize(1280, 770)}, Case{QSize(1024, 738), QSize(1024, 708)},
                          Case{QSize(800, 570), QSize(800, 600)}})
        EXPECT_EQ(AppWindow::openingSize(c.available, 30), c.opens)
            << c.available.width() << "x" << c.available.height();

    AppWindow window;
    const QRect room = window.screen()->availableGeometry();
    EXPECT_LE(window.height(), qMax(room.height(), AppWindow::minimumWindowHeight));
    EXPECT_LE(window.width(), qMax(room.width(), AppWindow::minimumWindowWidth));
}

TEST_P(ScreensFitTest, EveryScreenOfTheDrawerAndTheRoutesCanBeReadAndReachedWhole)
{
    const QSize size = GetParam();
    AppScreen::showDashboard(window, size.width(), size.height());
    settle();
    ASSERT_EQ(window.size(), size);
    expectFits(QStringLiteral("dashboard"));

    const QList<Entry> entries = drawerEntries();
    ASSERT_GE(entries.size(), 15);
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.title.toStdString());
        nav::Navigator::instance().offAllNamed(AppRoutes::dashboard);
        settle();
        if (entry.group.isEmpty()) {
            auto* page = qobject_cast<QWidget*>(nav::Navigator::instance().currentPage());
            ASSERT_TRUE(page);
            auto* own = page->findChild<HKNavigationDrawer*>()->findChild<QPushButton*>(entry.title);
            ASSERT_TRUE(own);
            own->click();
        } else {
            AppScreen::chooseInDrawer(entry.group, entry.title);
        }
        expectFits(entry.title);
    }

    for (const QString& route : {AppRoutes::home, AppRoutes::products, AppRoutes::inventory, AppRoutes::users,
                                 AppRoutes::clients, AppRoutes::report, AppRoutes::settings}) {
        SCOPED_TRACE(route.toStdString());
        nav::Navigator::instance().offAllNamed(route);
        expectFits(QStringLiteral("route") + route);
    }
}

// The dialogs a user meets on the way that no drawer entry opens by itself: the product picker of
// a new batch, a product's details and its batches, a new category, a new batch specification.
TEST_P(ScreensFitTest, TheDialogsOpenedOnTheWayCanBeReadAndReachedWhole)
{
    const QSize size = GetParam();
    AppScreen::showDashboard(window, size.width(), size.height());
    settle();

    AppScreen::chooseInDrawer(QStringLiteral("Inventory Entry"), QStringLiteral("New Batch"));
    settle();
    QPushButton* pickProduct = nullptr;
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == QStringLiteral("Select Product"))
            pickProduct = button;
    ASSERT_TRUE(pickProduct);
    pickProduct->click();
    expectFits(QStringLiteral("new_batch_product_picker"));

    Screens::open(ProductDetailsRequest{rid("frame")});
    settle();
    QPushButton* inventory = nullptr;
    for (QDialog* dialog : openDialogs())
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("View Inventory"))
                inventory = button;
    ASSERT_TRUE(inventory);
    inventory->click();
    expectFits(QStringLiteral("product_details"));

    // Both are awaited by their callers; each ends when its dialog closes.
    auto category = Screens::ask(AddCategoryRequest{ProductType::sales});
    expectFits(QStringLiteral("add_category"));
    settle();
    AddBatchSpecificationSchema schema;
    auto specification = schema.getDialog(std::nullopt, ProductType::purchase);
    settle();
    // A switch shows one choice: the half that is ticked is the bold one.
    for (QDialog* dialog : openDialogs())
        for (QPushButton* half : dialog->findChildren<QPushButton*>(QStringLiteral("segment"))) {
            const auto* label = half->findChild<QLabel*>();
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text().startsWith(QStringLiteral("✓")), half->isChecked()) << label->text().toStdString();
            EXPECT_EQ(label->font().bold(), half->isChecked()) << label->text().toStdString();
        }
    expectFits(QStringLiteral("add_batch_specification"));
    settle();
    EXPECT_TRUE(category.isReady());
    EXPECT_TRUE(specification.isReady());
}

// The way a first batch gets its number: the batch maker, its schema picker and the new schema
// dialog opened from that picker, each one over the other, at the size its body asks for within
// the window. And the product editor opened from the product picker, sized on the window.
TEST_P(ScreensFitTest, DialogsOpenedFromDialogsOpenAtTheSizeTheirBodiesAskForWithinTheWindow)
{
    const QSize size = GetParam();
    AppScreen::showDashboard(window, size.width(), size.height());
    AppScreen::chooseInDrawer(QStringLiteral("Inventory Entry"), QStringLiteral("New Batch"));
    settle();

    DocProduct line;
    line.id = QStringLiteral("first-batch");
    line.productType = ProductType::sales;
    auto made = BatchMaker::getDialog(line, &window);
    QDialog* maker = ScreenDriver::waitForDialog(QStringLiteral("Batch Specifications"));
    ASSERT_TRUE(maker);
    settle();
    ScreenDriver::click(ScreenDriver::button(maker, QStringLiteral("Select Batch Specification")));
    QDialog* picker = ScreenDriver::waitForDialog(QStringLiteral("Select Batch Specification"));
    ASSERT_TRUE(picker);
    settle();
    ScreenDriver::click(ScreenDriver::button(picker, QStringLiteral("Add Batch Specification")));
    ASSERT_TRUE(ScreenDriver::waitForDialog(QStringLiteral("Add Batch Specifications")));
    // Each one titled in words 20 pixels high.
    for (QDialog* dialog : openDialogs()) {
        const auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"));
        ASSERT_TRUE(title) << dialog->windowTitle().toStdString();
        EXPECT_EQ(QFontInfo(title->font()).pixelSize(), 20) << dialog->windowTitle().toStdString();
    }
    expectFits(QStringLiteral("batch_maker"));
    settle();
    EXPECT_TRUE(made.isReady());

    // The dispatch's manual entry picks its product in a dialog within the window.
    nav::Navigator::instance().offAllNamed(AppRoutes::dashboard);
    settle();
    AppScreen::chooseInDrawer(QStringLiteral("Inventory Entry"), QStringLiteral("Challan Dispatch(Outward)"));
    settle();
    QWidget* manualEntry = window.findChild<QWidget*>(QStringLiteral("manualProductEntry"));
    ASSERT_TRUE(manualEntry);
    ScreenDriver::click(manualEntry);
    ASSERT_TRUE(ScreenDriver::waitForDialog(QStringLiteral("Select Product")));
    expectFits(QStringLiteral("manual_entry"));
    nav::Navigator::instance().offAllNamed(AppRoutes::dashboard);
    settle();
    AppScreen::chooseInDrawer(QStringLiteral("Inventory Entry"), QStringLiteral("New Batch"));
    settle();

    // The default specifications' Sales/Purchase switch shows both halves whole.
    auto specifications = ProductSpecsDialog::getDialog(&window);
    ASSERT_TRUE(ScreenDriver::waitForDialog(QStringLiteral("Product Specifications")));
    expectFits(QStringLiteral("product_specifications"));
    settle();
    EXPECT_TRUE(specifications.isReady());

    // The editor opened from the picker lays its form out for the width it gets there.
    ScreenDriver::click(ScreenDriver::button(&window, QStringLiteral("Select Product")));
    QDialog* products = ScreenDriver::waitForDialog(QStringLiteral("Select Product"));
    ASSERT_TRUE(products);
    settle();
    ScreenDriver::click(ScreenDriver::button(products, QStringLiteral("Add New Product")));
    (void)QTest::qWaitFor([] { return QApplication::activeModalWidget()
                                   && QApplication::activeModalWidget()->objectName()
                                          == QStringLiteral("NestedProductEditor"); });
    QWidget* editor = QApplication::activeModalWidget();
    ASSERT_TRUE(editor && editor->objectName() == QStringLiteral("NestedProductEditor"));
    // Four fifths of the window, or what the form asks for within it when that is more.
    EXPECT_EQ(editor->width(), size.width() * 8 / 10);
    EXPECT_GE(editor->height(), size.height() * 8 / 10);
    EXPECT_LE(editor->height(), size.height());
    expectFits(QStringLiteral("product_editor_from_picker"));
}

// A details dialog opened on a large window stays within it when the window is made smaller.
TEST_P(ScreensFitTest, ADetailsDialogFollowsAShrinkingWindow)
{
    const QSize size = GetParam();
    AppScreen::showDashboard(window, 1366, 768);
    settle();
    Screens::open(ProductDetailsRequest{rid("frame")});
    settle();
    window.resize(size);
    expectFits(QStringLiteral("product_details_shrunk"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreensFitTest, ::testing::Values(QSize(1366, 768), QSize(800, 600)),
                         [](const ::testing::TestParamInfo<QSize>& size) {
                             return std::to_string(size.param.width()) + "x" + std::to_string(size.param.height());
                         });
