/*
 * Runs the sign-in from form check to outcome: the fields are validated, the connection is tested,
 * the credentials go to AuthManager, and the returned status picks a page, dialog or message. The
 * busy flag spans that path and blocks a second start. Independently of it, initialisation starts
 * a background update check whose failures are only logged. Callbacks that may come late hold the
 * controller weakly, so closing the form doesn't leave them with a dead object.
 */
#include "login_controller.h"

#include "app/connection/connectivity.h"
#include "app/connection/pocketbase_service.h"
#include "app/connection/server_db_sync.h"
#include "app/modules/login/views/login_dialogs.h"
#include "app/domain/app_routes.h"
#include "app/utils/app_version.h"
#include "app/connection/auth_manager.h"
#include "app/utils/utils.h"
#include "app/widgets/get_views.h"
#include "app/widgets/screens.h"
#include "platform/navigation/navigator.h"
#include "platform/pocketbase/record_service.h"
#include "platform/sql/store_problem.h"
#include "platform/state/bound_task.h"
#include "platform/updater/app_updater.h"
#include "app/domain/log_categories.h"

#include <QDebug>

namespace {

// The outcome of a sign-in once the network is there; none when it is not (or when the form is
// gone meanwhile, which then hears nothing).
QCoro::Task<std::optional<AuthStatus>> signInWhenOnline(QString secret, QString identity, rx::Owner form)
{
    // The connectivity check can take a while, so the form is tested again after it; a form closed
    // meanwhile sends no credentials.
    const bool online = co_await Connectivity::hasConnection();
    if (!online || !form.alive())
        co_return std::nullopt;
    // The temporary AuthManager lives until the whole co_await expression ends, so it outlasts the
    // request.
    co_return co_await AuthManager().signIn(secret, identity);
}

QCoro::Task<void> checkQuietly(updater::AppUpdater& updater)
{
    // Caught here so that a failed check ends in the log and doesn't disturb the sign-in form.
    try {
        co_await updater.checkForUpdatesInBackground();
    } catch (const std::exception& error) {
        qCInfo(lcApp).noquote() << "The update check failed:" << error.what();
    }
}

} // namespace

LoginController::LoginController()
    : userName(&LoginController::userNameValidation),
      password(&LoginController::passwordValidation),
      m_updater(std::make_unique<updater::AppUpdater>(AppVersion::current))
{
}

// Defined here because the header only forward-declares AppUpdater, and the unique_ptr needs the
// complete type to delete it.
LoginController::~LoginController() = default;

std::optional<QString> LoginController::userNameValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Username is required");
    if (text.size() < 6)
        return QStringLiteral("Username length should be greater than 6 characters");
    return std::nullopt;
}

std::optional<QString> LoginController::passwordValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Password is required");
    return std::nullopt;
}

QUrl LoginController::updateFeedUrl()
{
    QUrl base = PocketBaseService::instance().pb().baseUrl();
    QString path = base.path();
    // Trailing slashes go first, or the joined path would hold a double one: "/base/" becomes
    // "/base" and then "/base/windows/appcast.xml", while "/" becomes "/windows/appcast.xml".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path + QStringLiteral("/windows/appcast.xml"));
    return base;
}

void LoginController::onInit()
{
    // The password starts empty at each initialisation, while the user name is left as it is.
    password.text.set(QString());
    startUpdater();
}

// The check is chained behind setting the feed address, so it doesn't run without one. This can't
// move to the constructor: weak_from_this() is empty until a shared_ptr owns the object.
QCoro::Task<void> LoginController::startUpdater()
{
    // The updater belongs to this controller: it must not be touched once the route is gone.
    return rx::runThenCallback(
        m_updater->setFeedURL(updateFeedUrl()), weak_from_this(), [this] { return checkQuietly(*m_updater); },
        [](const std::exception& error) { qCInfo(lcApp).noquote() << "The update check failed:" << error.what(); });
}

QCoro::Task<void> LoginController::login()
{
    if (isLoading())
        co_return;
    if (!rx::validateForm({&userName, &password}))
        co_return;
    // Busy from here, so a second Enter during the connectivity check starts nothing.
    isLoading.set(true);
    // Both texts are passed by value, so typing during the connectivity check doesn't change what
    // is sent.
    co_await rx::runThenCallback(
        signInWhenOnline(password.text(), userName.text(), weak_from_this()), weak_from_this(),
        [this](std::optional<AuthStatus> answer) { showOutcome(answer); },
        [this](const std::exception& error) {
            // A store that cannot serve says so; it is not a refused sign-in.
            const std::optional<QString> storeProblem = sql::storeProblem(error);
            if (!storeProblem)
                throw;
            GetViews::showSnackBar(*storeProblem);
            isLoading.set(false);
        });
}

void LoginController::showOutcome(std::optional<AuthStatus> answer)
{
    if (!answer) {
        GetViews::showSnackBar(QStringLiteral("No internet connection"));
        isLoading.set(false);
        return;
    }
    const AuthStatus status = *answer;
    // Every status falls through to the reset of the busy flag at the end, so the form can be used
    // again after a refusal or once a dialog is closed.
    switch (status) {
    case AuthStatus::login:
        ServerDBSync::instance().startListening();
        nav::Navigator::instance().offAllNamed(AppRoutes::dashboard);
        break;
    case AuthStatus::logout:
        GetViews::showSnackBar(QStringLiteral("Invalid username or password"));
        break;
    case AuthStatus::pending:
        onStatusEmailVerifyPending();
        break;
    case AuthStatus::nocompany:
        Screens::open(CompanyDetailsRequest{false});
        break;
    case AuthStatus::companychanged:
        onCompanyChanged();
        break;
    case AuthStatus::userdeleted:
        GetViews::showSnackBar(QStringLiteral("Your account was deleted\nPlease contact your admin"));
        break;
    }
    isLoading.set(false);
}

void LoginController::onCompanyChanged()
{
    // Copied out so that the nested callbacks don't need the controller: the dialog's consent
    // leads to the question about unsynced rows, and that leads to deleting the database with
    // `restart` as its follow-up.
    const std::function<void()> again = restart;
    // Rows still waiting for upload are lost with the file: the sign-out's question first.
    LoginDialogs::companyChanged(
        [again] { AuthManager::askBeforeDroppingUnsynced([again] { Utils::deleteDB(again); }); });
}

void LoginController::onStatusEmailVerifyPending()
{
    const std::weak_ptr<LoginController> alive = weak_from_this();
    LoginDialogs::emailVerifyPending([alive]() -> QCoro::Task<bool> {
        // The strong pointer is taken before the first wait and keeps the controller alive until
        // the request has ended. Without a controller the answer is false, which leaves the dialog
        // open.
        const auto self = alive.lock();
        if (!self)
            co_return false;
        // The identity as typed, not the record's e-mail address.
        co_return co_await self->resendVerification(self->userName.text());
    });
}

QCoro::Task<bool> LoginController::resendVerification(QString identity)
{
    try {
        co_await PocketBaseService::instance().pb().collection(QStringLiteral("users")).requestVerification(identity);
    } catch (const std::exception& error) {
        // Silent for the user: the dialog stays for another try.
        qCInfo(lcAuth).noquote() << "The verification e-mail was not sent:" << error.what();
        // False tells the dialog to restore its button.
        co_return false;
    }
    GetViews::showSnackBar(QStringLiteral("Verification email sent"));
    co_return true;
}
