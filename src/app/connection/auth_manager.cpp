/*
 * Takes a sign-in from the password to a stored session and back. signIn has the server fill the
 * shared auth store, judge picks the outcome from the record, and a valid token and record go to
 * the preferences in the background, where checkIsLogIn finds them at a later start. Signing out
 * clears both places and emits signedOut, at once or after the question about unsynced rows. The
 * auth store belongs to PocketBaseService and outlives each AuthManager, so signIn empties it
 * again when the outcome is unusable.
 */
#include "auth_manager.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/sync_service.h"
#include "app/database/models/preference_db.h"
#include "platform/navigation/navigator.h"
#include "platform/pocketbase/record_service.h"
#include "platform/sql/store_problem.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QJsonDocument>

namespace {

QString flatJson(const pb::RecordModel& record)
{
    return QString::fromUtf8(QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact));
}

// Started and not awaited: the navigation that follows does not wait for the store.
QCoro::Task<void> storeInBackground(Preferences key, std::optional<QString> value)
{
    // Callers drop the task, so an exception leaving it would reach nobody; a failed write is
    // logged and the sign-in or sign-out goes on.
    try {
        co_await PreferenceDB::instance().putString(key, value);
    } catch (const std::exception& error) {
        qCWarning(lcAuth).noquote() << "The preference" << enumName(key) << "cannot be written:" << error.what();
    }
}

QCoro::Task<void> syncInBackground()
{
    co_await SyncService::instance().syncAndGetAll();
}

// Clears the stored sign-in and the auth store and says so, for the sign-in screen to open.
void signOutNow()
{
    // companyToken is left in place, so judge can still recognise a later sign-in for another
    // company.
    storeInBackground(Preferences::userToken, std::nullopt);
    storeInBackground(Preferences::userData, std::nullopt);
    storeInBackground(Preferences::companyData, std::nullopt);
    PocketBaseService::instance().pb().authStore().clear();
    // Emitted after the clear, so a directly connected slot already finds the auth store empty.
    Q_EMIT AuthOutcomes::instance().signedOut();
}

// The outcome of a password sign-in whose record is in the auth store; stores it when usable.
QCoro::Task<AuthStatus> judge(pb::RecordModel user)
{
    if (user.id.isEmpty())
        co_return AuthStatus::logout;
    const QString companyId = user.data.value(QStringLiteral("company_id")).toString();
    const QString storedCompany =
        (co_await PreferenceDB::instance().getString(Preferences::companyToken, QString())).value_or(QString());
    // With no company stored, any account passes. With one stored, an account whose company_id is
    // empty also counts as changed.
    if (!storedCompany.isEmpty() && storedCompany != companyId)
        co_return AuthStatus::companychanged;
    // A missing account_type reads as -1, so only a numeric 0 has to be verified; for it, a
    // missing verified field means pending.
    if (user.data.value(QStringLiteral("account_type")).toDouble(-1) == 0
        && user.data.value(QStringLiteral("verified")) != QJsonValue(true))
        co_return AuthStatus::pending;
    // Only an explicit false passes: a record without the field yields undefined, which differs
    // from false, and ends as userdeleted.
    if (user.data.value(QStringLiteral("isdeleted")) != QJsonValue(false))
        co_return AuthStatus::userdeleted;
    auto& store = PocketBaseService::instance().pb().authStore();
    const bool valid = store.isValid();
    // Also reached without a company, so a nocompany outcome with a valid token is stored too.
    if (valid) {
        storeInBackground(Preferences::userToken, store.token());
        storeInBackground(Preferences::userData, flatJson(*store.model()));
    }
    // An owner who has not registered the company yet is sent there whatever the token says.
    if (companyId.isEmpty())
        co_return AuthStatus::nocompany;
    co_return valid ? AuthStatus::login : AuthStatus::logout;
}

} // namespace

AuthOutcomes& AuthOutcomes::instance()
{
    static AuthOutcomes outcomes;
    return outcomes;
}

QCoro::Task<AuthStatus> AuthManager::signIn(QString password, QString identity)
{
    auto& client = PocketBaseService::instance().pb();
    AuthStatus status = AuthStatus::logout;
    std::exception_ptr storeError;
    try {
        const pb::RecordAuth auth =
            co_await client.collection(QStringLiteral("users")).authWithPassword(identity, password);
        status = co_await judge(auth.record);
    } catch (const std::exception& error) {
        // Not the user's password when the store on this device cannot serve: saying so is the
        // only way the user learns what to mend.
        if (sql::storeProblem(error)) {
            qCWarning(lcAuth).noquote() << "Sign-in stopped by the store:" << error.what();
            storeError = std::current_exception();
        } else {
            qCInfo(lcAuth).noquote() << "Sign-in refused:" << error.what();
            status = AuthStatus::logout;
        }
    }
    // A refused sign-in keeps nothing in memory either, so no rights check reads its record.
    if (storeError || (status != AuthStatus::login && status != AuthStatus::nocompany))
        client.authStore().clear();
    // Rethrown only after the clear above, so the caller gets the store's error with no
    // half-finished sign-in left in memory.
    if (storeError)
        std::rethrow_exception(storeError);
    co_return status;
}

QCoro::Task<bool> AuthManager::checkIsLogIn()
{
    auto& prefs = PreferenceDB::instance();
    const std::optional<QString> userData = co_await prefs.getString(Preferences::userData);
    const std::optional<QString> token = co_await prefs.getString(Preferences::userToken);
    // One without the other cannot restore a session, so the remaining half is dropped as well.
    if (!userData || !token) {
        storeInBackground(Preferences::userToken, std::nullopt);
        storeInBackground(Preferences::userData, std::nullopt);
        co_return false;
    }
    QJsonParseError parseError;
    const QJsonDocument decoded = QJsonDocument::fromJson(userData->toUtf8(), &parseError);
    // Unreadable user data reaches the caller as an exception, not as false.
    if (!decoded.isObject())
        throw std::runtime_error("The stored user record is no JSON object: " + parseError.errorString().toStdString());
    const pb::RecordModel user = pb::RecordModel::fromJson(decoded.object());
    // The stored pair stays, but without a company there is no dashboard to restore.
    if (user.data.value(QStringLiteral("company_id")).toString().isEmpty())
        co_return false;
    auto& store = PocketBaseService::instance().pb().authStore();
    // Saved first because isValid judges what the auth store holds.
    store.save(*token, user);
    if (!store.isValid()) {
        // Not awaited: the answer is false whether or not the user is still being asked about
        // unsynced rows.
        logout(false);
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> AuthManager::logout(bool forcelogut)
{
    if (forcelogut) {
        signOutNow();
        co_return;
    }
    co_await askBeforeDroppingUnsynced(signOutNow, syncInBackground);
}

QCoro::Task<void> AuthManager::askBeforeDroppingUnsynced(std::function<void()> proceed, std::function<void()> keep)
{
    const bool synced = co_await SyncService::instance().isAllItemSynced();
    if (synced) {
        proceed();
        co_return;
    }
    // This coroutine ends before the user answers, so the callback holds its own copies of both
    // functions.
    nav::Navigator::instance().prompts().confirm(
        QStringLiteral("Data is not synced"),
        QStringLiteral("Some of your data are not synced to server.\nDo you want logout without uploading to server?"),
        [proceed, keep](bool yes) {
            if (yes)
                proceed();
            else if (keep)
                keep();
        });
}
