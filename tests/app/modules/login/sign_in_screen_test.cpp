/*
 * Exercises the sign-in form from its field rules to its refusals, the offer to wipe the device
 * for another company, and its layout beside the registration form. Accounts are made on the test
 * server first, then typed into the form, and the outcome is read from messages, dialogs and the
 * controller's loading flag. The rule checks need no window or server. Dialogs and messages arrive
 * later than the click that causes them, so they are waited for.
 */
#include "app/modules/login/signed_out_window.h"
#include "app/database/models/preference_db.h"
#include "app/modules/login/controllers/login_controller.h"
#include "app/modules/login/views/login_view.h"
#include "app/modules/registration/views/registration_view.h"
#include "app/modules/settings/views/company_details.h"
#include "app/modules/users/views/create_user_dialog.h"
#include "app/domain/app_routes.h"
#include "app/routes/app_window.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "app/connection/pocketbase_service.h"
#include "fixtures/await.h"
#include "fixtures/layout_check.h"
#include "fixtures/themed_app.h"
#include "fixtures/user_input.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/screen_driver.h"
#include "fixtures/server_accounts.h"
#include "fixtures/temp_app_folder.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/top_message_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace ScreenDriver;

namespace {

using SignInScreen = SignedOutWindow;

// Makes an account in a state the test chooses, such as removed or not yet verified, and returns
// its id, or an empty string if the reply carries none. The password is the shared one, so signIn
// can use it for these accounts too.
QString createAccount(PocketBaseServer& server, const QString& username, const QJsonObject& fields)
{
    QJsonObject body{{QStringLiteral("username"), username},
                     {QStringLiteral("password"), ServerAccounts::password},
                     {QStringLiteral("passwordConfirm"), ServerAccounts::password}};
    // The given fields go in last and replace a default of the same name, so a caller could also
    // set a different password.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        body.insert(it.key(), it.value());
    return server.admin("POST", QStringLiteral("/api/collections/users/records"), body)
        .value(QStringLiteral("id"))
        .toString();
}

} // namespace

// The rules are static functions, so this is a plain TEST that starts neither window nor server.
TEST(SignInValidation, UserNameNeedsSixCharactersAndPasswordSomeText)
{
    struct Case {
        const char* text;
        // An empty optional means the text is accepted; otherwise it holds the message to show.
        std::optional<QString> userName;
    };
    // The texts of five and six letters sit on either side of the limit: length 5 gets a message
    // and length 6 gets none.
    for (const Case& c : {Case{"", QStringLiteral("Username is required")},
                          Case{"abcde", QStringLiteral("Username length should be greater than 6 characters")},
                          Case{"abcdef", std::nullopt}})
        EXPECT_EQ(LoginController::userNameValidation(QString::fromLatin1(c.text)), c.userName) << c.text;
    EXPECT_EQ(LoginController::passwordValidation(QString()), QStringLiteral("Password is required"));
    // A single blank is accepted, so passwords are not trimmed before the check; blanks may be a
    // real part of one.
    EXPECT_EQ(LoginController::passwordValidation(QStringLiteral(" ")), std::nullopt);
}

TEST_F(SignInScreen, AnEmptyFormShowsItsMessagesAndSendsNothing)
{
    LoginView* page = form();
    saveScreenshot(window, QStringLiteral("login-form"));
    EXPECT_TRUE(page->userNameField()->lineEdit()->hasFocus());
    QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    // Both messages must show after one click, so the check does not stop at the first bad field.
    EXPECT_EQ(page->userNameField()->errorText(), QStringLiteral("Username is required"));
    EXPECT_EQ(page->passwordField()->errorText(), QStringLiteral("Password is required"));
    // The flag is read straight after the click, with no wait: a request that had been started
    // would still be loading here.
    EXPECT_FALSE(rx::Registry::instance().find<LoginController>()->isLoading());
}

// The refusals run against one server and one form. Stopping the server comes last because the
// cases before it need its answers.
TEST_F(SignInScreen, EachRefusalShowsItsMessage)
{
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("worker1"), company);
    // The account is verified and belongs to a company, so its removal is the one thing left to
    // refuse it.
    createAccount(server, QStringLiteral("removed1"),
                  {{QStringLiteral("company_id"), company},
                   {QStringLiteral("account_type"), 4},
                   {QStringLiteral("isdeleted"), true},
                   {QStringLiteral("verified"), true}});
    // "verified" is left out, so the account stays unverified. It has an address because this case
    // signs in by email and the mail needs somewhere to go.
    createAccount(server, QStringLiteral("newowner"),
                  {{QStringLiteral("email"), QStringLiteral("new@owner.test")},
                   {QStringLiteral("account_type"), 0},
                   {QStringLiteral("isdeleted"), false}});

    signIn(QStringLiteral("worker1"), QStringLiteral("wrong-password"));
    EXPECT_TRUE(waitForMessage(QStringLiteral("Invalid username or password"))) << topMessage().toStdString();

    signIn(QStringLiteral("removed1"), ServerAccounts::password);
    EXPECT_TRUE(waitForMessage(QStringLiteral("Your account was deleted\nPlease contact your admin")))
        << topMessage().toStdString();

    // The verification is asked for by the address typed, as the sign-in was.
    signIn(QStringLiteral("new@owner.test"), ServerAccounts::password);
    QDialog* pending = waitForDialog(QStringLiteral("Email Verification Pending"));
    ASSERT_TRUE(pending);
    saveScreenshot(window, QStringLiteral("login-verify"));
    QAbstractButton* resend = button(pending, QStringLiteral("Resend email"));
    ASSERT_TRUE(resend);
    QTest::mouseClick(resend, Qt::LeftButton);
    // The sign is looked for at once after the click, because the dialog and its button go away
    // once the mail has been sent.
    auto* turning = resend->findChild<BusyIndicator*>();
    EXPECT_TRUE(turning && turning->isVisible() && resend->text().isEmpty()) << "a turning sign in place of its text";
    EXPECT_TRUE(waitForMessage(QStringLiteral("Verification email sent"))) << topMessage().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog(QStringLiteral("Email Verification Pending")); }, 5000));

    server.stop();
    signIn(QStringLiteral("worker1"), ServerAccounts::password);
    EXPECT_TRUE(waitForMessage(QStringLiteral("No internet connection"))) << topMessage().toStdString();
    // A failed connection must end the loading state too, or the form would stay busy.
    EXPECT_FALSE(rx::Registry::instance().find<LoginController>()->isLoading());
}

TEST_F(SignInScreen, AnotherCompanysUserIsOfferedToWipeTheDeviceAndRestart)
{
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Other"));
    ServerAccounts::createUser(server, QStringLiteral("outsider"), company);
    // No company made here has this id, so the user of "Other" is seen as coming from another
    // company.
    await(PreferenceDB::instance().putString(Preferences::companyToken, QStringLiteral("aaaaaaaaaaaaaaa")));
    const QString file = folder.appDataFolder() + QStringLiteral("/database.db");
    // The file has to exist now, or its absence at the end would prove nothing.
    ASSERT_TRUE(QFile::exists(file));
    form();
    bool restarted = false;
    // Stands in for the real restart, which would end the test process; it records the call and
    // nothing more.
    rx::Registry::instance().find<LoginController>()->restart = [&] { restarted = true; };

    signIn(QStringLiteral("outsider"), ServerAccounts::password);
    QDialog* changed = waitForDialog(QStringLiteral("Another account detected"));
    ASSERT_TRUE(changed);
    saveScreenshot(window, QStringLiteral("login-company-changed"));
    QTest::mouseClick(button(changed, QStringLiteral("No")), Qt::LeftButton);
    EXPECT_FALSE(dialog(QStringLiteral("Another account detected")));
    EXPECT_EQ(view()->userNameField()->lineEdit()->text(), QStringLiteral("outsider")) << "No leaves the typed values";

    // After "No" the token is unchanged, so the same sign-in brings the offer up again.
    signIn(QStringLiteral("outsider"), ServerAccounts::password);
    changed = waitForDialog(QStringLiteral("Another account detected"));
    ASSERT_TRUE(changed);
    QTest::mouseClick(button(changed, QStringLiteral("Delete & Restart")), Qt::LeftButton);
    // No rows wait for upload in this test, so the deletion goes ahead without a second question.
    // The wait leaves room for the delay before a restart.
    EXPECT_TRUE(QTest::qWaitFor([&] { return restarted; }, 5000));
    EXPECT_FALSE(QFile::exists(file));
}

// Each registration field says what it holds above it, also once it is filled; the taller form
// and the sign-in form still fit whole and readable at 1366x768 and at the least window.
TEST_F(SignInScreen, TheRegistrationFieldsKeepTheirLabelsWhenFilledAndBothFormsFit)
{
    // The theme is in force before the first measurement, since fonts and spacing decide whether a
    // form fits.
    const ThemedApp theme;
    for (const QSize size : {QSize(1366, 768), QSize(800, 600)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        LoginView* login = form();
        UserInput::settle();
        // Comparing with an empty list, and not just testing for emptiness, makes a failure print
        // each fault found.
        EXPECT_EQ(LayoutCheck::faults(&window, size), QStringList());
        saveScreenshot(window, QStringLiteral("login_%1x%2").arg(size.width()).arg(size.height()));

        UserInput::click(login->registerButton());
        auto* registration = qobject_cast<RegistrationView*>(nav::Navigator::instance().currentPage());
        ASSERT_TRUE(registration);
        UserInput::settle();
        QStringList labels;
        for (FormLineEdit* field : registration->fields()) {
            ASSERT_TRUE(field->label());
            EXPECT_TRUE(field->lineEdit()->placeholderText().isEmpty()) << "no hint that goes with the first letter";
            // One letter is enough to make a field count as filled, the state in which a
            // placeholder would vanish and a label must stay.
            UserInput::type(QStringLiteral("x"), field->lineEdit());
        }
        UserInput::settle();
        // A second pass is needed because the labels are judged when all fields are filled and the
        // layout has settled.
        for (FormLineEdit* field : registration->fields()) {
            // An empty result means the label is not wholly visible in the window.
            EXPECT_FALSE(LayoutCheck::wholeOnShow(&window, field->label()).isEmpty()) << field->label()->text().toStdString();
            labels << field->label()->text();
        }
        EXPECT_EQ(labels, (QStringList{"Person Name", "Email", "Phone Number", "Password", "Confirm Password"}));
        EXPECT_EQ(LayoutCheck::faults(&window, size), QStringList());
        saveScreenshot(window, QStringLiteral("registration_%1x%2").arg(size.width()).arg(size.height()));
        // Going back returns to the sign-in form, from which the next size starts.
        nav::Navigator::instance().back();
        UserInput::settle();
    }
}
