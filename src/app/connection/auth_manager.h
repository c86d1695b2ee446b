#pragma once

#include "app/domain/constants.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

// What the account side tells the screens, which navigate on it; one for the application.
class AuthOutcomes : public QObject {
    Q_OBJECT
public:
    static AuthOutcomes& instance();

Q_SIGNALS:
    // The sign-in was dropped (a sign-out, or a stored sign-in found expired): the shell opens
    // the sign-in screen.
    void signedOut();
};

// Signs a user in against the server's users collection, restores a stored sign-in at start and
// signs the user out. Holds no state: every caller makes its own.
class AuthManager {
public:
    // The outcome of a password sign-in by user name or e-mail. Fails only when the store on this
    // device cannot serve (damaged, read-only, full, a key that does not open it): that error has
    // a message for the user (sql::storeProblem), where every other failure answers logout.
    QCoro::Task<AuthStatus> signIn(QString password, QString identity);
    // Whether a stored sign-in was restored; the caller then opens the dashboard.
    QCoro::Task<bool> checkIsLogIn();
    // Signs out; unless `forcelogut`, asks first when rows still wait for upload.
    QCoro::Task<void> logout(bool forcelogut = false);
    // Runs `proceed` at once when every row is uploaded; otherwise asks "Data is not synced"
    // first: "Yes" runs `proceed`, "No" runs `keep` (when given).
    static QCoro::Task<void> askBeforeDroppingUnsynced(std::function<void()> proceed, std::function<void()> keep = {});
};
