/*
 * Checks the sign-up form and sends it as one new user record. An attempt passes the fields'
 * validators on the text as typed, then a second check on the trimmed text; after that the record
 * is built, the account created and the verification mail requested. isLoading spans the attempt
 * and bars a second one, so each early exit and both callbacks must clear it.
 */
#include "registration_controller.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/server_error_message.h"
#include "app/domain/app_routes.h"
#include "app/connection/user_access.h"
#include "app/widgets/get_views.h"
#include "platform/navigation/navigator.h"
#include "platform/pocketbase/record_service.h"
#include "platform/state/bound_task.h"
#include "platform/state/form_checks.h"
#include "app/domain/log_categories.h"

#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QJsonDocument>
#include <QPushButton>

// Four validators look at their own text alone and can be static. The confirmation also reads the
// password field, so it needs this object.
RegistrationController::RegistrationController()
    : name(&RegistrationController::nameValidation),
      email(&RegistrationController::emailValidation),
      phone(&RegistrationController::phoneValidation),
      password(&RegistrationController::validatePassword),
      confirmPassword([this](const QString& text) { return confirmPasswordValidation(text); })
{
}

// No value means the text is accepted. Text is judged untrimmed, so a name of two spaces passes
// here and is refused by trimmedRefusal().
std::optional<QString> RegistrationController::nameValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Name is required");
    return std::nullopt;
}

std::optional<QString> RegistrationController::emailValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Email address is required");
    if (!rx::FormChecks::isEmail(text))
        return QStringLiteral("Please enter a valid email");
    return std::nullopt;
}

std::optional<QString> RegistrationController::phoneValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter a phone number");
    if (!rx::FormChecks::isPhoneNumber(text))
        return QStringLiteral("Please enter a valid phone number");
    return std::nullopt;
}

std::optional<QString> RegistrationController::validatePassword(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Password is required");
    return std::nullopt;
}

// Compares the texts as typed: "abc " against "abc" is a mismatch here, though trimmedRefusal()
// would take them as equal. This matters because the record carries both passwords untrimmed.
std::optional<QString> RegistrationController::confirmPasswordValidation(const QString& text) const
{
    if (text.isEmpty())
        return QStringLiteral("Please enter a confirm password");
    if (text != password.text())
        return QStringLiteral("Password does not match");
    return std::nullopt;
}

// The checks run in the order of the form, so with several blank fields the topmost one is named.
// After the validators have passed, what this still catches is text made of white space.
std::optional<QString> RegistrationController::trimmedRefusal() const
{
    const QString secret = password.text().trimmed();
    const QString confirmation = confirmPassword.text().trimmed();
    if (name.text().trimmed().isEmpty())
        return QStringLiteral("Name is required");
    if (email.text().trimmed().isEmpty())
        return QStringLiteral("Email address is required");
    if (phone.text().trimmed().isEmpty())
        return QStringLiteral("Phone number is required");
    if (secret.isEmpty())
        return QStringLiteral("Password is required");
    if (confirmation.isEmpty())
        return QStringLiteral("Confirm password is required");
    if (secret != confirmation)
        return QStringLiteral("Password does not match");
    return std::nullopt;
}

// The access entry is itself JSON, written compactly into a string: an object with one number per
// ModuleKey name, not a nested object. Looping over the enum gives a newly added module its entry
// without a change here.
QJsonObject RegistrationController::ownerRecord(const QString& now) const
{
    QJsonObject rights;
    for (int i = 0; i < enumCount<ModuleKey>(); ++i)
        rights.insert(enumName(enumFromIndex<ModuleKey>(i)), 15);
    // The password goes as typed: sign-in sends it untrimmed, so a trimmed one could never match.
    return QJsonObject{
        {QStringLiteral("name"), name.text().trimmed()},
        {QStringLiteral("email"), email.text().trimmed()},
        {QStringLiteral("contact_no"), phone.text().trimmed()},
        {QStringLiteral("password"), password.text()},
        {QStringLiteral("passwordConfirm"), confirmPassword.text()},
        {QStringLiteral("access"), QString::fromUtf8(QJsonDocument(rights).toJson(QJsonDocument::Compact))},
        {QStringLiteral("account_type"), 0},
        {QStringLiteral("last_login"), now}};
}

namespace {

// open() returns at once, so the caller goes on to clear isLoading while the dialog is still up.
// The move to the login page hangs on the Ok click and clears the routes behind it.
void showSuccess()
{
    auto* ok = GetViews::dialogButton(QStringLiteral("Ok"), false);
    QDialog* dialog = GetViews::messageDialog(
        QStringLiteral("Success"), QStringLiteral("Registration successful, please check your email for verification"),
        {ok});
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] {
        dialog->accept();
        nav::Navigator::instance().offAllNamed(AppRoutes::login);
    });
    dialog->open();
    ok->setFocus();
}

// Creates the owner's account, then asks for the verification e-mail to its address.
QCoro::Task<void> signUp(QJsonObject record, QString address)
{
    // The parameters are taken by value, so the coroutine has its own copies across the waits. If
    // create() throws, no verification is requested.
    auto& users = PocketBaseService::instance().pb().collection(QStringLiteral("users"));
    co_await users.create(record);
    co_await users.requestVerification(address);
}

} // namespace

// The form starts this from both the button and the submit of its last field; a call made while
// another is running returns without doing anything.
QCoro::Task<void> RegistrationController::register_()
{
    if (isLoading())
        co_return;
    isLoading.set(true);
    if (!rx::validateForm({&name, &email, &phone, &password, &confirmPassword})) {
        isLoading.set(false);
        co_return;
    }
    if (const std::optional<QString> refusal = trimmedRefusal()) {
        GetViews::showSnackBar(*refusal);
        isLoading.set(false);
        co_return;
    }
    // The record and the address are taken before the first wait, so later typing does not change
    // what is sent.
    const QJsonObject record = ownerRecord(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // The callbacks hold a bare this; weak_from_this() hands the helper a means to tell whether
    // the controller still exists. It works only for an object owned by a shared_ptr.
    co_await rx::runThenCallback(
        signUp(record, email.text().trimmed()), weak_from_this(),
        [this] {
            showSuccess();
            isLoading.set(false);
        },
        [this](const std::exception& error) {
            qCInfo(lcAuth).noquote() << "The sign-up failed:" << error.what();
            // Only a message tied to a field reaches the user. For other failures the log has the
            // text, and the form becomes usable again.
            if (const std::optional<QString> message = ServerErrorMessage::firstFieldMessage(error))
                GetViews::showSnackBar(*message);
            isLoading.set(false);
        });
}
