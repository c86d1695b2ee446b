/*
 * Follows one owner through the real screens against a test server: registration, email
 * verification, company registration, creating a clerk, and the clerk's own sign-in. Each stage
 * builds on what the one before left on the server and on the device, so the order cannot be
 * changed. Input goes through the widgets, while results are read back through the admin API and
 * the local preferences. The ids of the owner and the company, once read, tie the later checks
 * together.
 */
#include "app/modules/login/signed_out_window.h"
#include "app/connection/pocketbase_service.h"
#include "app/database/models/preference_db.h"
#include "app/modules/login/views/login_view.h"
#include "app/modules/registration/views/registration_view.h"
#include "app/modules/users/views/users.h"
#include "app/domain/app_routes.h"
#include "app/connection/auth_manager.h"
#include "app/routes/app_window.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "fixtures/await.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/screen_driver.h"
#include "fixtures/server_accounts.h"
#include "fixtures/temp_app_folder.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/top_message_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace ScreenDriver;

namespace {

// Adds a server-side lookup to the signed-out window, so that a check sees what was stored and not
// what the screen claims.
class OwnerJourney : public SignedOutWindow {
protected:
    // Returns the first user matching the filter, or an empty object when none does, which callers
    // test with isEmpty(). The filter holds blanks, quotes and an equals sign, so it is
    // percent-encoded before it joins the query string.
    QJsonObject userRecord(const QString& filter)
    {
        const QJsonObject page = server.admin("GET",
                                              QStringLiteral("/api/collections/users/records?filter=")
                                                  + QString::fromUtf8(QUrl::toPercentEncoding(filter)));
        const QJsonArray items = page.value(QStringLiteral("items")).toArray();
        return items.isEmpty() ? QJsonObject() : items.first().toObject();
    }
};

} // namespace

TEST_F(OwnerJourney, RegistersVerifiesRecordsTheCompanyAndCreatesAUserWhoSeesOnlyTheirEntries)
{
    // Registration, by keyboard from the sign-in form.
    QTest::mouseClick(form()->registerButton(), Qt::LeftButton);
    ASSERT_EQ(nav::Navigator::instance().currentRoute(), AppRoutes::registration);
    auto* registration = qobject_cast<RegistrationView*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(registration);
    EXPECT_FALSE(registration->roleBox()->isEnabled());
    registration->fields().first()->setFocus();
    // The blank at the end of both passwords is deliberate: the account must be created with it,
    // and the later sign-ins type the same text with its blank.
    for (const char* text : {"Asha Rao", "owner@acme.test", "+91 98765 43210", "secret-pass ", "secret-pass "}) {
        type(QString::fromUtf8(text));
        // Return moves from one field to the next, and after the fifth text it submits the form;
        // no button is clicked before the "Success" dialog appears.
        press(Qt::Key_Return);
    }
    saveScreenshot(window, QStringLiteral("registration"));
    QDialog* success = waitForDialog(QStringLiteral("Success"));
    // If the dialog never comes, the text of the message bar is printed, which usually says why
    // the registration was refused.
    ASSERT_TRUE(success) << window.topMessage()->text().toStdString();
    press(Qt::Key_Return); // "Ok" has the focus
    EXPECT_EQ(nav::Navigator::instance().currentRoute(), AppRoutes::login);

    QJsonObject owner = userRecord(QStringLiteral("email = 'owner@acme.test'"));
    ASSERT_FALSE(owner.isEmpty());
    EXPECT_EQ(owner.value(QStringLiteral("account_type")).toInt(), 0);
    // 15 is 1 + 2 + 4 + 8, so four right bits are set for the owner. The clerk's record further
    // down shows two of them singly: 1 for create and 2 for read.
    EXPECT_EQ(owner.value(QStringLiteral("access")).toObject().value(QStringLiteral("dashboard")).toInt(), 15);
    EXPECT_EQ(owner.value(QStringLiteral("contact_no")).toString(), QStringLiteral("+91 98765 43210"));

    // Before verification the sign-in asks for it; the admin then verifies the address.
    signIn(QStringLiteral("owner@acme.test"), QStringLiteral("secret-pass "));
    QDialog* pending = waitForDialog(QStringLiteral("Email Verification Pending"));
    ASSERT_TRUE(pending);
    pending->accept();
    const QString ownerId = owner.value(QStringLiteral("id")).toString();
    // The admin changes the record directly, in place of a link opened from the mail. Without it
    // the next sign-in would meet the verification dialog again.
    server.admin("PATCH", QStringLiteral("/api/collections/users/records/") + ownerId,
                 {{QStringLiteral("verified"), true}, {QStringLiteral("isdeleted"), false}});

    // The password with its blank signs in; no company yet opens its registration.
    signIn(QStringLiteral("owner@acme.test"), QStringLiteral("secret-pass "));
    QDialog* company = waitForDialog(QStringLiteral("Company Registration"));
    ASSERT_TRUE(company);
    saveScreenshot(*company, QStringLiteral("company-registration"));
    for (const char* text : {"Acme Tools", "12 Mill Road", "Phase 2", "Pune", "Maharashtra", "India", "411001", ""}) {
        // As in the registration form, the focus starts in the first field and Return carries it
        // on. The last field is typed apart from this loop because its Return also submits.
        type(QString::fromUtf8(text));
        press(Qt::Key_Return);
    }
    // Enter in "Contact No" and a click on "Register" before the server has answered: one company.
    type(QStringLiteral("9876543210"));
    // Both events are posted before either is handled, so the click follows the key with no time
    // for an answer in between. Waiting between them would no longer test a double submit.
    UserInput::postKey(Qt::Key_Return);
    UserInput::postClick(company->findChild<QPushButton*>(QStringLiteral("saveCompany")));
    UserInput::settle();
    EXPECT_TRUE(
        QTest::qWaitFor([] { return nav::Navigator::instance().currentRoute() == AppRoutes::dashboard; }, 20000));
    // The record is read again because the copy from registration predates the company and has no
    // link to it.
    owner = userRecord(QStringLiteral("id = '") + ownerId + QStringLiteral("'"));
    const QString companyId = owner.value(QStringLiteral("company_id")).toString();
    // The id becomes the end of the next request's path; an empty one would ask for the whole
    // collection instead of one record.
    ASSERT_FALSE(companyId.isEmpty());
    const QJsonObject stored =
        server.admin("GET", QStringLiteral("/api/collections/company_info/records/") + companyId);
    EXPECT_EQ(stored.value(QStringLiteral("company_name")).toString(), QStringLiteral("Acme Tools"));
    EXPECT_EQ(stored.value(QStringLiteral("gst_no")).toString(), QString());
    // The total over the whole collection reveals a second company from the double submit, even if
    // the owner is linked to just one.
    EXPECT_EQ(server.admin("GET", QStringLiteral("/api/collections/company_info/records"))
                  .value(QStringLiteral("totalItems"))
                  .toInt(),
              1);
    const QJsonObject cached =
        QJsonDocument::fromJson(await(PreferenceDB::instance().getString(Preferences::companyData))->toUtf8()).object();
    // The device must hold the same company id as the server, both in the cached company and in
    // the cached user.
    EXPECT_EQ(cached.value(QStringLiteral("id")).toString(), companyId);
    const QJsonObject cachedUser =
        QJsonDocument::fromJson(await(PreferenceDB::instance().getString(Preferences::userData))->toUtf8()).object();
    EXPECT_EQ(cachedUser.value(QStringLiteral("company_id")).toString(), companyId);

    // The owner creates a clerk who may read products and create clients.
    ASSERT_TRUE(nav::Navigator::instance().offAllNamed(AppRoutes::users));
    auto* users = qobject_cast<Users*>(nav::Navigator::instance().currentPage());
    ASSERT_TRUE(users);
    // The button is waited for because it need not be visible as soon as the route has changed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return users->createButton()->isVisible(); }, 15000));
    QTest::mouseClick(users->createButton(), Qt::LeftButton);
    QDialog* editor = waitForDialog(QStringLiteral("Create User"));
    ASSERT_TRUE(editor);
    // The user name is typed with a capital so that the lookup of 'clerk01' below proves it was
    // lowered before sending.
    for (const char* text : {"Ravi", "9123456789", "Clerk01", "clerk-password", "clerk-password"}) {
        type(QString::fromUtf8(text));
        press(Qt::Key_Return);
    }
    auto* matrix = editor->findChild<QTableWidget*>(QStringLiteral("accessMatrix"));
    ASSERT_TRUE(matrix);
    // Rows 0 and 4 are ticked below, so a smaller matrix has to stop the test here, before a cell
    // is fetched that does not exist.
    ASSERT_GE(matrix->rowCount(), 8);
    // Rows stand for areas and columns for rights. The box is set directly and not clicked, so the
    // cell need not be scrolled into view.
    const auto tick = [&](int row, int column) {
        qobject_cast<QCheckBox*>(matrix->cellWidget(row, column))->setChecked(true);
    };
    tick(0, 2); // product: read
    tick(4, 1); // client: create
    saveScreenshot(*editor, QStringLiteral("create-user"));
    QTest::mouseClick(button(editor, QStringLiteral("Create")), Qt::LeftButton);
    QDialog* confirm = waitForDialog(QStringLiteral("User"));
    ASSERT_TRUE(confirm);
    QTest::mouseClick(button(confirm, QStringLiteral("Yes")), Qt::LeftButton);
    // The editor closing is the sign that the server accepted the user; until then it stays open,
    // and a refusal shows in the message bar printed here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog(QStringLiteral("Create User")); }, 15000))
        << window.topMessage()->text().toStdString();
    // Two accounts exist by now, yet one row is expected: the owner is not listed among the users.
    EXPECT_TRUE(QTest::qWaitFor([&] { return users->table()->rowCount() == 1; }, 15000))
        << "the realtime event lists the new user";
    const QJsonObject clerk = userRecord(QStringLiteral("username = 'clerk01'"));
    ASSERT_FALSE(clerk.isEmpty()) << "the user name is sent in lower case";
    EXPECT_EQ(clerk.value(QStringLiteral("company_id")).toString(), companyId);
    // The whole object is compared, so a right that was not ticked must be absent and not stored
    // as 0. Ticking read for product gives 2, and create for client gives 1.
    EXPECT_EQ(clerk.value(QStringLiteral("access")).toObject(),
              (QJsonObject{{QStringLiteral("product"), 2}, {QStringLiteral("client"), 1}}));
    saveScreenshot(window, QStringLiteral("users"));

    // The clerk signs in on this device and sees only what the rights allow.
    await(PreferenceDB::instance().putString(Preferences::companyToken, companyId));
    // The token written just before equals the clerk's company_id, so the sign-in that follows is
    // not taken for another company's account.
    await(AuthManager().logout(true));
    signIn(QStringLiteral("clerk01"), QStringLiteral("clerk-password"));
    EXPECT_TRUE(QTest::qWaitFor([] { return nav::Navigator::instance().currentRoute() == AppRoutes::home; }, 20000))
        << nav::Navigator::instance().currentRoute().toStdString();
    // The drawer is built after the clerk has signed in, so its entries reflect the clerk's rights
    // and not the owner's.
    HKNavigationDrawer drawer;
    // The list is compared whole and in order, so an entry too many fails just as a missing one
    // does.
    EXPECT_EQ(drawer.visibleEntries(),
              (QStringList{QStringLiteral("Home"), QStringLiteral("Master Entry"), QStringLiteral("Add Customer"),
                           QStringLiteral("Add Supplier"), QStringLiteral("Register"),
                           QStringLiteral("Product Stock Register"), QStringLiteral("Settings")}));
}
