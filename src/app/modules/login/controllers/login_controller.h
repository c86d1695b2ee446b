#pragma once

#include "app/domain/constants.h"
#include "platform/state/controller.h"
#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace updater {
class AppUpdater;
}

// The sign-in form: its fields, the busy flag while a sign-in runs, and what each outcome of
// a sign-in opens.
class LoginController : public rx::Controller, public std::enable_shared_from_this<LoginController> {
public:
    LoginController();
    ~LoginController() override;

    rx::FormField userName;
    rx::FormField password;
    rx::Rx<bool> isLoading{false};

    // How "Delete & Restart" starts the application again; by default its own executable.
    std::function<void()> restart;

    void onInit() override;

    QCoro::Task<void> login();
    // Open their dialogs and return at once.
    void onCompanyChanged();
    void onStatusEmailVerifyPending();

    // Asks the server to send the verification e-mail again; true once it was sent.
    QCoro::Task<bool> resendVerification(QString identity);

    static std::optional<QString> userNameValidation(const QString& text);
    static std::optional<QString> passwordValidation(const QString& text);

    // The appcast under the record server's base address.
    static QUrl updateFeedUrl();
    updater::AppUpdater& updater() const { return *m_updater; }

private:
    QCoro::Task<void> startUpdater();
    // What the answer of a sign-in opens; none: there was no network.
    void showOutcome(std::optional<AuthStatus> answer);

    std::unique_ptr<updater::AppUpdater> m_updater;
};
