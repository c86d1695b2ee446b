/*
 * Drives the real application window to see what happens when a dialog that reads first is asked
 * for while the store's worker is held. The fixture stores one product, one customer and one
 * document, shows the dashboard, and describes each way to a dialog as an opener that the tests
 * loop over. A test reaches the screen, posts its input while the worker is held, lets the worker
 * go, and then counts the visible dialogs by title. Every round ends by closing what is open and
 * returning to the dashboard, because the rounds of one test share a single window.
 */
#include "app/database/schema/tables.h"
#include "app/domain/app_routes.h"
#include "app/modules/inventory/controllers/document_deletion.h"
#include "app/modules/products/controllers/product_register_texts.h"
#include "app/modules/settings/views/settings_tile.h"
#include "app/modules/settings/views/settings_view.h"
#include "app/routes/app_window.h"
#include "app/routes/screen_openers.h"
#include "fixtures/app_screen.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/in_march.h"
#include "fixtures/screen_driver.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/user_input.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/row_table_view.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// What a user clicks to open a dialog that reads first: where it is reached from, and the
// dialog's title.
struct Opener {
    const char* name;
    // Only starts the navigation. The screen may still be loading when this returns, so the target
    // is asked for repeatedly afterwards.
    std::function<void()> reach;
    // Gives null as long as the screen or its first row is not there, which is what the fixture's
    // reach() waits on.
    std::function<QWidget*()> target; // the widget to click, at the point `where` gives
    std::function<QPoint(QWidget*)> where;
    QString dialog;
};

// Every opener of a dialog that reads before it shows, clicked while the store is busy (the
// worker held, as during a sync).
class BusyOpeningsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One row for each list that gets clicked: the product, the customer, and a document
        // holding one inventory item with its status. Without them firstRow() would stay null and
        // the row openers could not be reached.
        store.run([](sql::Connection& c) {
            c.insert(product_info{"tray", "Tray", "S_001", std::nullopt, true, enumIndex(ProductType::sales), 1, 1, 1,
                                  inMarch(1), std::nullopt, std::nullopt});
            client_info customer;
            customer.id = QStringLiteral("kiran");
            customer.name = QStringLiteral("Kiran Mills");
            customer.type = enumIndex(ClientType::customer);
            c.insert(customer);
            c.insert(inventory_doc_info{"doc-t", inMarch(2), enumIndex(DocTypes::internal), "NB-1", std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
            c.insert(inventory_info{"t1", "T-1", 0, "tray", "doc-t"});
            c.insert(inventory_status_info{"t1-0", "[4,4,3]", 0, "[1.0,1.0,1.0]", 0, "", inMarch(2), 0, "t1", "t1-0"});
        });
        installScreenOpeners();
        AppScreen::showDashboard(window);
        settle();
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so dialogs and pages are closed while
        // the store and the window still exist.
        AppScreen::closeAll();
        settle();
    }
    void settle()
    {
        // Repeated because an answer from the store can start another read or build a widget that
        // reads in turn. Deferred deletions are sent explicitly, as objects given to deleteLater()
        // may otherwise linger while no event loop is running, and a closed dialog would still be
        // among the top-level widgets.
        for (int i = 0; i < 20; ++i) {
            store.settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        UserInput::settle();
    }
    static int shown(const QString& title)
    {
        // Counts instead of finding one, so that a dialog opened twice is noticed. A hidden dialog
        // does not count, which the test of the Copy button relies on.
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible() && dialog->windowTitle() == title)
                ++count;
        return count;
    }
    static QWidget* page() { return qobject_cast<QWidget*>(nav::Navigator::instance().currentPage()); }
    static QWidget* tile(const QString& title)
    {
        // The settings view may sit inside the page or be the page itself, and findChild() does
        // not consider the object it is called on, hence the second attempt.
        auto* settings = page() ? page()->findChild<SettingsView*>() : nullptr;
        if (!settings && page())
            settings = qobject_cast<SettingsView*>(page());
        return settings ? settings->tile(title) : nullptr;
    }
    static QWidget* firstRow()
    {
        auto* table = page() ? page()->findChild<nav::RowTableView*>() : nullptr;
        // An empty table counts as not ready, so waiting for this target also waits for the rows
        // to load.
        if (!table || table->rowCount() == 0)
            return nullptr;
        // Item views receive their mouse input on the viewport, so that is the widget to click,
        // not the table.
        return table->viewport();
    }
    static QPoint firstRowPoint(QWidget* viewport)
    {
        // Goes from the viewport back to its view. visualRect() is given in viewport coordinates,
        // so the point fits the widget that firstRow() returns.
        auto* table = qobject_cast<QAbstractItemView*>(viewport->parentWidget());
        return table->visualRect(table->model()->index(0, 0)).center();
    }
    static QPoint centre(QWidget* widget) { return widget->rect().center(); }

    QList<Opener> openers()
    {
        const auto toSettings = [] { nav::Navigator::instance().replaceNamed(AppRoutes::settings); };
        // The returned function keeps the bare pointers and runs later. That works because string
        // literals are passed, which live as long as the program.
        const auto drawer = [](const char* group, const char* title) {
            return [group, title] { AppScreen::chooseInDrawer(QString::fromLatin1(group), QString::fromLatin1(title)); };
        };
        const auto tileNamed = [](const char* title) { return [title] { return tile(QString::fromLatin1(title)); }; };
        // Four settings tiles and three register rows. The last field is the title of the dialog
        // that must come up, which can differ from the text on the tile, as it does for
        // Departments.
        return {
            {"the Batch Specifications tile", toSettings, tileNamed("Batch Specifications"), centre,
             QStringLiteral("Batch Specifications")},
            {"the Product Category tile", toSettings, tileNamed("Product Category"), centre,
             QStringLiteral("Product Category")},
            {"the Departments tile", toSettings, tileNamed("Departments"), centre,
             QStringLiteral("Department Manager")},
            {"the Label Print Config tile", toSettings, tileNamed("Label Print Config"), centre,
             QStringLiteral("Label Print Config")},
            {"a row of the customer register", drawer("Register", "Customer Register"), firstRow, firstRowPoint,
             QStringLiteral("Client Documents")},
            {"a row of the product register", drawer("Register", "Product Register"), firstRow, firstRowPoint,
             QStringLiteral("Product Details")},
            {"a row of the document list", drawer("Inventory Entry", "View Challan Entries(In/Out)"), firstRow,
             firstRowPoint, QStringLiteral("Document Details")},
        };
    }
    // The opener's screen, reached and loaded; its target, or null.
    QWidget* reach(const Opener& opener)
    {
        opener.reach();
        // Makes the window active again for every opener, since a dialog from the round before may
        // have taken the activation.
        QApplication::setActiveWindow(&window);
        QWidget* target = nullptr;
        (void)QTest::qWaitFor([&] {
            settle();
            target = opener.target();
            return target != nullptr;
        });
        // The result of the wait is ignored because the pointer tells the same: it is null if the
        // target did not turn up in time, and callers assert on it.
        return target;
    }

    // The order matters: members are destroyed in reverse, so the window goes first and the store
    // last, after everything that may still use it.
    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    AppWindow window;
};

TEST_F(BusyOpeningsTest, TwoClicksWhileTheStoreIsBusyOpenOneDialog)
{
    for (const Opener& opener : openers()) {
        SCOPED_TRACE(opener.name);
        QWidget* target = reach(opener);
        ASSERT_TRUE(target);
        {
            // The inner braces bound the hold. Both clicks are posted and handled before it ends,
            // so the second one arrives while the first is still waiting for its read.
            UserInput::HeldWorker held;
            UserInput::postClick(target, opener.where(target));
            UserInput::postClick(target, opener.where(target));
            UserInput::settle();
        }
        (void)QTest::qWaitFor([&] {
            settle();
            return shown(opener.dialog) > 0;
        });
        // The wait above stops at the first dialog. Settling again gives a second one the chance
        // to appear before the count, or a double opening could slip through.
        settle();
        EXPECT_EQ(shown(opener.dialog), 1);
        AppScreen::closeAll();
        settle();
        AppScreen::showDashboard(window);
        settle();
    }
}

TEST_F(BusyOpeningsTest, ADialogAskedForBeforeThePageWasLeftDoesNotComeUp)
{
    for (const Opener& opener : openers()) {
        SCOPED_TRACE(opener.name);
        QWidget* target = reach(opener);
        ASSERT_TRUE(target);
        {
            UserInput::HeldWorker held;
            UserInput::postClick(target, opener.where(target));
            UserInput::settle();
            // Leaves the page while the read is still outstanding, so its answer arrives for a
            // page that is no longer the current one.
            AppScreen::chooseInDrawer(QStringLiteral("Register"), QStringLiteral("Supplier Register"));
            UserInput::settle();
        }
        // There is nothing to wait for when no dialog is expected, so a fixed number of rounds
        // gives a late one time to show itself.
        for (int i = 0; i < 5; ++i)
            settle();
        EXPECT_EQ(shown(opener.dialog), 0);
        AppScreen::closeAll();
        settle();
        AppScreen::showDashboard(window);
        settle();
    }
}

// What a details dialog asks for (a question, another dialog) while the store is busy, the
// details dialog closed by Escape meanwhile: nothing comes up for a dialog that is gone, and
// one press is asked once however often it is given.
TEST_F(BusyOpeningsTest, ADetailsDialogsQuestionComesUpOnceAndNotAfterItClosed)
{
    // Here details is the title of the dialog opened from the row, button the text pressed in it,
    // and asked the title of what that press brings up.
    struct Case {
        const char* name;
        const char* group;
        const char* entry;
        QString details;
        QString button;
        QString asked;
    };
    const Case cases[] = {
        {"a product's delete question", "Register", "Product Register", ProductRegisterTexts::detailsTitle,
         QStringLiteral("Delete"), ProductRegisterTexts::deleteTitle},
        {"a product's batches", "Register", "Product Register", ProductRegisterTexts::detailsTitle,
         QStringLiteral("View Inventory"), ProductRegisterTexts::inventoriesTitle(QStringLiteral("Tray"))},
        {"a document's delete question", "Inventory Entry", "View Challan Entries(In/Out)",
         QStringLiteral("Document Details"), QStringLiteral("Delete"), DocumentDeletion::confirmTitle},
    };
    for (const Case& c : cases) {
        // Every case runs twice, once with the button pressed twice and once with Escape after a
        // single press, which makes six runs on the same window.
        for (const bool escaped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (escaped ? ", escaped" : ", pressed twice"));
            // Built only to use reach(). The details dialog is then opened with the store free, so
            // the hold further down delays the button's read and not the opening of the details.
            const Opener row{c.name, [&] { AppScreen::chooseInDrawer(QString::fromLatin1(c.group), QString::fromLatin1(c.entry)); },
                             firstRow, firstRowPoint, c.details};
            QWidget* target = reach(row);
            ASSERT_TRUE(target);
            UserInput::click(target, firstRowPoint(target));
            QDialog* details = ScreenDriver::waitForDialog(c.details);
            ASSERT_TRUE(details);
            QAbstractButton* button = ScreenDriver::button(details, c.button);
            ASSERT_TRUE(button);
            {
                UserInput::HeldWorker held;
                UserInput::postClick(button);
                // Escape is posted to the details dialog after the click, so the request is
                // already under way when the dialog closes.
                if (escaped)
                    UserInput::postKey(Qt::Key_Escape, details);
                else
                    UserInput::postClick(button);
                UserInput::settle();
            }
            (void)QTest::qWaitFor([&] {
                settle();
                // In the escaped run the wait is expected to run out, so it is kept to half a
                // second. In the other run it ends as soon as the dialog shows, and five seconds
                // is just the upper limit.
                return shown(c.asked) > 0;
            }, escaped ? 500 : 5000);
            settle();
            EXPECT_EQ(shown(c.asked), escaped ? 0 : 1);
            AppScreen::closeAll();
            settle();
            AppScreen::showDashboard(window);
            settle();
        }
    }
}

// Copy hides the details under the editor's page; a step back from that page shows them again
// over the register, and leaving the page for another one through the drawer does not bring them
// back over it.
TEST_F(BusyOpeningsTest, ProductDetailsLeftThroughTheCopysEditorForAnotherPageStayClosed)
{
    const Opener row{"a product", [] { AppScreen::chooseInDrawer(QStringLiteral("Register"), QStringLiteral("Product Register")); },
                     firstRow, firstRowPoint, ProductRegisterTexts::detailsTitle};
    QWidget* target = reach(row);
    ASSERT_TRUE(target);
    UserInput::click(target, firstRowPoint(target));
    QDialog* details = ScreenDriver::waitForDialog(ProductRegisterTexts::detailsTitle);
    ASSERT_TRUE(details);
    // Remembers the register's page as an object, so that the step back can be shown to return to
    // this very page and not to a new one.
    QObject* beneath = nav::Navigator::instance().currentPage();
    UserInput::click(ScreenDriver::button(details, QStringLiteral("Copy")));
    settle();
    ASSERT_EQ(shown(ProductRegisterTexts::detailsTitle), 0) << "hidden under the editor";
    // The offscreen platform leaves the window inactive once the dialog has gone.
    QApplication::setActiveWindow(&window);
    // The step back from the editor's page, which needs the window to be active to receive the
    // key.
    UserInput::key(Qt::Key_Escape);
    for (int i = 0; i < 3; ++i)
        settle();
    EXPECT_EQ(nav::Navigator::instance().currentPage(), beneath);
    ASSERT_EQ(shown(ProductRegisterTexts::detailsTitle), 1) << "back over the register";
    // Looks the dialog up again, so the test does not depend on the same object having been shown
    // a second time.
    details = ScreenDriver::waitForDialog(ProductRegisterTexts::detailsTitle);
    ASSERT_TRUE(details);
    UserInput::click(ScreenDriver::button(details, QStringLiteral("Copy")));
    settle();
    ASSERT_EQ(shown(ProductRegisterTexts::detailsTitle), 0) << "hidden under the editor";
    // The second time the editor's page is left sideways through the drawer. The hidden details
    // belong to a page that is no longer beneath, so they must stay hidden.
    AppScreen::chooseInDrawer(QStringLiteral("Register"), QStringLiteral("Customer Register"));
    for (int i = 0; i < 3; ++i)
        settle();
    EXPECT_EQ(shown(ProductRegisterTexts::detailsTitle), 0);
}

} // namespace
