/*
 * Checks the client register at three depths: the filter as a plain function, the controller over
 * a store with no window, and the application window driven by keys and clicks. Store work is
 * asynchronous, so the tests run settle() after writes and clicks before they read the controller
 * or the screen; switching the client type is read without it, because that must need no load.
 * Rows are put in through ClientRecords, and the drawer reaches the register and the editor
 * through openers that SetUp installs and TearDown empties.
 */
#include "app/database/models/preference_db.h"
#include "app/modules/clients/clients_openers.h"
#include "app/modules/clients/controllers/clients_controller.h"
#include "app/modules/clients/views/add_client.h"
#include "app/modules/clients/views/clients_view.h"
#include "app/domain/app_routes.h"
#include "app/routes/app_window.h"
#include "app/widgets/hk_drawer_items.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "app/widgets/screens.h"
#include "client_records.h"
#include "fixtures/app_screen.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/screen_driver.h"
#include "fixtures/screenshot.h"
#include "fixtures/signed_in_user.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/row_table_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using ClientRecords::client;
using ClientRecords::store;

namespace {

// Filtering needs no store.
TEST(ClientsFilter, ATermMatchesNamePhoneOrEmailInAnyCase)
{
    client_info withPhone = client(QStringLiteral("a"), QStringLiteral("Asha Traders"), ClientType::customer);
    withPhone.phone = QStringLiteral("9876543210");
    client_info withEmail = client(QStringLiteral("b"), QStringLiteral("Bharat"), ClientType::customer);
    withEmail.email = QStringLiteral("Sales@Bharat.in");
    const client_info bare = client(QStringLiteral("c"), QStringLiteral("Chetan 543"), ClientType::customer);
    const QList<client_info> all{withPhone, withEmail, bare};
    // Ids are kept in the order the filter returns them, so the comparisons below also check that
    // filtering leaves the order of the input alone.
    const auto ids = [&](const QString& term) {
        QStringList found;
        for (const client_info& c : ClientsController::filteredClients(all, term))
            found << c.id;
        return found;
    };
    // A null term filters nothing out.
    EXPECT_EQ(ids(QString()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(ids(QStringLiteral("6543")), (QStringList{"a"}));
    // "543" is inside the phone 9876543210 and inside the name "Chetan 543", so one term finds
    // clients through different fields; "6543" above is only in the phone.
    EXPECT_EQ(ids(QStringLiteral("543")), (QStringList{"a", "c"}));
    EXPECT_EQ(ids(QStringLiteral("SALES@")), (QStringList{"b"}));
    EXPECT_EQ(ids(QStringLiteral("asha")), (QStringList{"a"}));
    EXPECT_EQ(ids(QStringLiteral("nobody")), QStringList());
}

class ClientsStoreTest : public ::testing::Test {
protected:
    // One round of the store's settle() carries a chain of statements only one step further. A
    // write, the event it raises and the reload that follows need several, and ten leaves room to
    // spare.
    void settle()
    {
        for (int i = 0; i < 10; ++i)
            store_.settle();
    }
    EncryptedStore store_;
};

// Deletion is decided by looking for documents that name the client. The three clients cover a
// live document, a document that is itself marked deleted, and no document.
TEST_F(ClientsStoreTest, AClientNamedByAnyDocumentIsNeverDeleted)
{
    store(client(QStringLiteral("withdocument000"), QStringLiteral("Has Docs"), ClientType::customer));
    store(client(QStringLiteral("withdeleteddoc0"), QStringLiteral("Deleted Doc"), ClientType::customer));
    store(client(QStringLiteral("withoutdocument"), QStringLiteral("Free"), ClientType::customer, ActionTypes::create));
    ClientRecords::document(QStringLiteral("doc000000000001"), QStringLiteral("withdocument000"), DocTypes::outward,
                            QStringLiteral("DC-1"));
    // Marked as deleted, yet it still holds its client back: the row keeps the client's id, so the
    // expected outcome is hasTransactions, the same as for a live document.
    ClientRecords::document(QStringLiteral("doc000000000002"), QStringLiteral("withdeleteddoc0"), DocTypes::inward,
                            QStringLiteral("DC-2"), ActionTypes::delete_);

    using Outcome = ClientsController::DeleteOutcome;
    EXPECT_EQ(await(ClientsController::deleteClient(QStringLiteral("withdocument000"))), Outcome::hasTransactions);
    EXPECT_EQ(await(ClientsController::deleteClient(QStringLiteral("withdeleteddoc0"))), Outcome::hasTransactions);
    EXPECT_EQ(await(ClientsController::deleteClient(QStringLiteral("withoutdocument"))), Outcome::deleted);
    settle();
    QStringList left;
    for (const client_info& c : await(ClientDB::instance().getClients()))
        left << c.id;
    // Listed in the order getClients returns them, which is not the order in which they were
    // stored above.
    EXPECT_EQ(left, (QStringList{"withdeleteddoc0", "withdocument000"}));
}

// The controller keeps clients of both types in `clients`, and shownClients() picks those of the
// current clientType. Writes made behind its back must reach that list through the database events
// it listens to.
TEST_F(ClientsStoreTest, TheListFollowsWritesAndDeletesOfEitherType)
{
    store(client(QStringLiteral("customer0000001"), QStringLiteral("Zed"), ClientType::customer));
    auto controller = std::make_shared<ClientsController>(ClientType::customer);
    // Called by hand because the controller is made directly here; the first load starts with it.
    controller->ready();
    settle();
    ASSERT_EQ(controller->clients.size(), 1);

    store(
        client(QStringLiteral("supplier0000001"), QStringLiteral("Alpha"), ClientType::supplier, ActionTypes::create));
    // Same id as the stored customer, so the upsert must change the entry already in the list and
    // not add a second one.
    client_info renamed =
        client(QStringLiteral("customer0000001"), QStringLiteral("Zed Two"), ClientType::customer, ActionTypes::update);
    store(renamed);
    settle();
    // One customer and one supplier are held, though only the customer is shown while clientType
    // is customer.
    ASSERT_EQ(controller->clients.size(), 2);
    EXPECT_EQ(controller->clients.at(0), renamed); // replaced in place
    EXPECT_EQ(controller->shownClients().size(), 1);
    // No settle() follows: the supplier is already in `clients`, so the change of type has to show
    // at once.
    controller->clientType.set(ClientType::supplier);
    ASSERT_EQ(controller->shownClients().size(), 1);
    EXPECT_EQ(controller->shownClients().at(0).name, QStringLiteral("Alpha"));

    await(ClientDB::instance().markClientAsDeleted(QStringLiteral("supplier0000001")));
    settle();
    EXPECT_EQ(controller->clients.size(), 1);
    // clientType is still supplier here, and the only supplier has just gone; the customer left in
    // `clients` must not be shown in its place.
    EXPECT_TRUE(controller->shownClients().isEmpty());
    controller.reset(); // leaves the listener list
}

// The register reached from the drawer, over a real store.
class ClientsRegisterTest : public ::testing::Test {
protected:
    // The openers go in before the dashboard is shown, so that a choice in the drawer finds a
    // handler for its request. The user is already signed in by then, as a member of the fixture.
    void SetUp() override
    {
        ClientsOpeners::installOpeners();
        AppScreen::showDashboard(window);
        settle();
    }
    // Empty openers replace the installed ones so that they don't reach the next test. The windows
    // are closed after that, and the last settle() finishes their pending work and deletions while
    // the store still exists.
    void TearDown() override
    {
        nav::Opener<ClientEditorRequest>::install({});
        nav::Opener<ClientRegisterRequest>::install({});
        AppScreen::closeAll();
        settle();
    }
    // Qt holds back objects passed to deleteLater() until control returns to the right event loop,
    // which a test body doesn't do. Sending the DeferredDelete events here makes closed dialogs
    // and replaced pages really go, so a later lookup can't find them.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            store_.settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    void choose(const QString& group, const QString& title)
    {
        AppScreen::chooseInDrawer(group, title);
        settle();
    }
    // The editor titled `title`, active with the focus in "Name", so that typing reaches it.
    QDialog* editor(const QString& title)
    {
        // Null when no such dialog appears; the callers assert on it before they type.
        QDialog* dialog = ScreenDriver::waitForDialog(title);
        if (!dialog)
            return nullptr;
        // Without an active window Qt reports no focus widget, and the wait below could not
        // succeed. The focus is expected in the inner line edit, not in the FormLineEdit around
        // it.
        QApplication::setActiveWindow(dialog);
        (void)QTest::qWaitFor([&] {
            return QApplication::focusWidget() == dialog->findChild<FormLineEdit*>(QStringLiteral("Name"))->lineEdit();
        });
        return dialog;
    }
    // Null when the current page is something else, so each test asserts the result before using
    // it.
    ClientsView* register_() { return qobject_cast<ClientsView*>(nav::Navigator::instance().currentPage()); }

    // Declared first and so destroyed last: the window and the signed-in user go while the store
    // is still there.
    EncryptedStore store_;
    // Optional so that a test can sign this user out and put another in its place.
    std::optional<SignedInUser> user{std::in_place, 0, QJsonObject{}}; // the owner
    AppWindow window;
};

TEST_F(ClientsRegisterTest, TheDrawersRegisterListsOneTypeAndTheToggleSwitchesWithoutALoad)
{
    client_info customer =
        client(QStringLiteral("customer0000001"), QStringLiteral("Asha"), ClientType::customer, ActionTypes::create);
    customer.phone = QStringLiteral("98765");
    store(customer);
    store(client(QStringLiteral("supplier0000001"), QStringLiteral("Bharat Steel"), ClientType::supplier));
    choose(QStringLiteral("Register"), QStringLiteral("Customer Register"));
    ClientsView* page = register_();
    ASSERT_TRUE(page);
    settle();
    nav::RowTableView* table = page->table();
    EXPECT_TRUE(table->isVisible());
    EXPECT_TRUE(page->addButton()->isVisible());
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->text(0, 0), QStringLiteral("Asha"));
    EXPECT_EQ(table->text(0, 1), QStringLiteral("98765"));
    // The customer has no email, and the cell shows a dash for it.
    EXPECT_EQ(table->text(0, 2), QStringLiteral("-"));
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("Search customer"));
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("Add Customer"));
    saveScreenshot(window, QStringLiteral("clients_register_customers"));

    // "bha" is not in "Asha", so the customer list becomes empty. The same text stays in the field
    // after the switch and matches "Bharat Steel" without regard to case, which proves that the
    // term is applied again to the other type.
    QTest::keyClicks(page->searchField(), QStringLiteral("bha"));
    EXPECT_EQ(table->rowCount(), 0);
    page->segment(ClientType::supplier)->click();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->text(0, 0), QStringLiteral("Bharat Steel"));
    EXPECT_EQ(page->searchField()->text(), QStringLiteral("bha"));
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("Search supplier"));
    EXPECT_EQ(page->addButton()->text(), QStringLiteral("Add Supplier"));
}

TEST_F(ClientsRegisterTest, AddCustomerFromTheDrawerIsTypedByKeyboardAndAppearsInTheRegister)
{
    // The register is opened first so that it lies behind the editor; the saved client must then
    // appear in it without the page being opened again.
    choose(QStringLiteral("Register"), QStringLiteral("Customer Register"));
    ClientsView* page = register_();
    ASSERT_TRUE(page);
    settle();
    choose(QStringLiteral("Master Entry"), QStringLiteral("Add Customer"));
    QDialog* dialog = editor(QStringLiteral("Add Customer"));
    ASSERT_TRUE(dialog);
    ScreenDriver::type(QStringLiteral("Kiran Mills"));
    // Return moves the focus to the next field, so these values must follow the order of the form.
    // The second one is left empty for addr2, the seventh goes to Email and the last to GSTIN.
    for (const char* next : {"Line 1", "", "Nashik", "MH", "422001", "02532", "bad-email", "27ABCDE1234F1Z5"}) {
        ScreenDriver::press(Qt::Key_Return);
        ScreenDriver::type(QString::fromUtf8(next));
    }
    ScreenDriver::press(Qt::Key_Return); // in GSTIN: saves
    settle();
    auto* email = dialog->findChild<FormLineEdit*>(QStringLiteral("Email"));
    ASSERT_TRUE(email);
    // The wrong email stops the save and the dialog stays open with its other values, so only this
    // field is typed again.
    EXPECT_EQ(email->errorText(), QStringLiteral("Please enter a valid email"));
    saveScreenshot(*dialog, QStringLiteral("clients_add_customer_refused"));
    email->lineEdit()->setFocus();
    // Selecting the old text makes the typing replace it instead of adding to it.
    email->lineEdit()->selectAll();
    ScreenDriver::type(QStringLiteral("kiran@mills.in"));
    ScreenDriver::button(dialog, QStringLiteral("Save"))->click();
    settle();
    EXPECT_FALSE(ScreenDriver::dialog(QStringLiteral("Add Customer")));

    nav::RowTableView* table = page->table();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->text(0, 0), QStringLiteral("Kiran Mills"));
    EXPECT_EQ(table->text(0, 2), QStringLiteral("kiran@mills.in"));
    const client_info saved = await(ClientDB::instance().getClients()).at(0);
    // A field left empty is stored as no value, not as an empty string.
    EXPECT_EQ(saved.addr2, std::nullopt);
    EXPECT_EQ(saved.gstin, QStringLiteral("27ABCDE1234F1Z5"));
    EXPECT_EQ(saved.action, int(ActionTypes::create));
}

TEST_F(ClientsRegisterTest, ANestedEditorHandsBackTheClientItSaved)
{
    // Two levels: the outer optional is set once the dialog has answered, and the inner one holds
    // the saved client or nothing after a cancel.
    std::optional<std::optional<client_info>> answer;
    // The lambda's captures live in the lambda object and not in the coroutine, so `opening` has
    // to stay alive until both tasks have ended.
    auto opening = [&]() -> QCoro::Task<void> {
        answer = co_await AddClient::getDialog(std::nullopt, ClientType::supplier);
    };
    // Kept as a task and not awaited here, because the test itself must go on to type and click
    // before the dialog can answer.
    auto running = opening();
    QDialog* dialog = editor(QStringLiteral("Add Supplier"));
    ASSERT_TRUE(dialog);
    ScreenDriver::type(QStringLiteral("Nested Supplier"));
    ScreenDriver::button(dialog, QStringLiteral("Save"))->click();
    (void)QTest::qWaitFor([&] {
        // The save needs the store to make progress, so every poll runs it before looking for the
        // answer.
        settle();
        return answer.has_value();
    });
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ((*answer)->name, QStringLiteral("Nested Supplier"));
    EXPECT_EQ((*answer)->type, int(ClientType::supplier));

    // Cleared so that the second wait can't be satisfied by the first answer.
    answer.reset();
    auto cancelled = opening();
    dialog = editor(QStringLiteral("Add Supplier"));
    ASSERT_TRUE(dialog);
    ScreenDriver::button(dialog, QStringLiteral("Cancel"))->click();
    (void)QTest::qWaitFor([&] {
        settle();
        return answer.has_value();
    });
    ASSERT_TRUE(answer);
    // Cancel does answer, but with no client; the assertion before this one tells that apart from
    // a dialog that never answered.
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(ClientsRegisterTest, AFailedSaveSaysSoAndKeepsWhatWasTyped)
{
    choose(QStringLiteral("Master Entry"), QStringLiteral("Add Supplier"));
    QDialog* dialog = editor(QStringLiteral("Add Supplier"));
    ASSERT_TRUE(dialog);
    // The 51 letters are there to make the save fail; a shorter name might be accepted and leave
    // nothing to test.
    const QString longName(51, QLatin1Char('n'));
    ScreenDriver::type(longName);
    ScreenDriver::button(dialog, QStringLiteral("Save"))->click();
    settle();
    // Comparing pointers shows that the same dialog stayed open, not that a new one with the same
    // title took its place.
    ASSERT_EQ(ScreenDriver::dialog(QStringLiteral("Add Supplier")), dialog);
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("saveError"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(dialog->findChild<FormLineEdit*>(QStringLiteral("Name"))->lineEdit()->text(), longName);
    EXPECT_TRUE(await(ClientDB::instance().getClients()).isEmpty());
}

TEST_F(ClientsRegisterTest, ARowOpensTheClientsDocuments)
{
    client_info c = client(QStringLiteral("customer0000001"), QStringLiteral("Asha"), ClientType::customer);
    c.addr1 = QStringLiteral("Road 1");
    store(c);
    ClientRecords::document(QStringLiteral("doc000000000001"), c.id, DocTypes::outward, QStringLiteral("DC-7"));
    choose(QStringLiteral("Register"), QStringLiteral("Customer Register"));
    ClientsView* page = register_();
    ASSERT_TRUE(page);
    settle();
    page->table()->setFocus();
    // Rows are selected by client id, so the test doesn't depend on their position in the table.
    page->table()->selectRow(c.id);
    QTest::keyClick(page->table(), Qt::Key_Return);
    QDialog* dialog = ScreenDriver::waitForDialog(QStringLiteral("Client Documents"));
    ASSERT_TRUE(dialog);
    auto* documents = dialog->findChild<nav::RowTableView*>(QStringLiteral("clientDocuments"));
    ASSERT_TRUE(documents);
    ASSERT_EQ(documents->rowCount(), 1);
    // The date set by ClientRecords::document; an outward document is shown as "Dispatch" in the
    // next column.
    EXPECT_EQ(documents->text(0, 0), QStringLiteral("05-Mar-2024"));
    EXPECT_EQ(documents->text(0, 1), QStringLiteral("Dispatch"));
    EXPECT_EQ(documents->text(0, 2), QStringLiteral("DC-7"));
    QStringList lines;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        lines << label->text();
    EXPECT_TRUE(lines.contains(QStringLiteral("Phone: ")));
    // The whole label text is compared, so the two blanks after "Road 1" count, as does the empty
    // phone above.
    EXPECT_TRUE(lines.contains(QStringLiteral("Address: Road 1  ")));
    saveScreenshot(*dialog, QStringLiteral("clients_documents"));
}

TEST_F(ClientsRegisterTest, AReaderSeesTheTableWithoutAddEditOrDelete)
{
    user.reset();
    // Replaces the owner with a user of fewer rights. The dashboard was already shown for the
    // owner, so the register is opened by a direct request instead of through the drawer.
    user.emplace(1, QJsonObject{{QStringLiteral("client"), 2}});
    store(client(QStringLiteral("customer0000001"), QStringLiteral("Asha"), ClientType::customer));
    ClientsOpeners::installOpeners();
    Screens::open(ClientRegisterRequest{ClientType::customer}, nav::Placement::replaceTop);
    settle();
    ClientsView* page = register_();
    ASSERT_TRUE(page);
    settle();
    EXPECT_FALSE(page->addButton()->isVisible());
    EXPECT_TRUE(page->table()->isVisible());
    ASSERT_EQ(page->table()->rowCount(), 1);
    // The cell widget must exist even for a reader. Asserting it first means the empty button list
    // can't come merely from a missing widget.
    QWidget* actions = page->table()->indexWidget(page->table()->model()->index(0, 5));
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->findChildren<QToolButton*>().isEmpty());
}

} // namespace
