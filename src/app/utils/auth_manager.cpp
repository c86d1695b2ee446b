#include "auth_manager.h"

// Placeholder bodies until the sign-in flow lands: nobody can sign in yet.
QCoro::Task<AuthStatus> AuthManager::signIn(QString, QString) { co_return AuthStatus::logout; }
QCoro::Task<bool> AuthManager::checkIsLogIn() { co_return false; }
QCoro::Task<void> AuthManager::logout(bool) { co_return; }
