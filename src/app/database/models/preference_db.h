#pragma once

#include "app/database/models/preferences.h"
#include "app/database/schema/preference_info.h"

#include <QCoroTask>
#include <QDateTime>
#include <QVariant>

#include <functional>
#include <optional>

namespace sql {
class Connection;
}

// The named values of preference_info. Every write is announced to the listeners of
// preference_info; a write of a synchronised key is also marked for upload and pushed.
class PreferenceDB {
public:
    static PreferenceDB& instance();

    // Stores the value (none or empty stores NULL) with state create for a synchronised key,
    // none for any other, keeping the row's server id; notifies upsert with a map "key" -> name,
    // "value" -> the value. For a synchronised key it then tells the hook installed with
    // onSynchronisedWrite (the push of the stored row, which nobody waits for).
    QCoro::Task<void> putString(Preferences key, std::optional<QString> value);
    // Installed at start-up by the sync side: the store itself knows nothing of the server.
    void onSynchronisedWrite(std::function<void(QString name, QString value)> hook)
    {
        m_synchronisedWrite = std::move(hook);
    }
    // The same store of a key the devices do not share, as one step of a caller's transaction on
    // the worker; `announceString` then tells the listeners, once that has committed.
    static void putString(sql::Connection& c, Preferences key, const QString& value);
    static void announceString(Preferences key, const QString& value);
    // The stored value read as one step of a caller's transaction on the worker; none when the
    // key has no row or it holds NULL.
    static std::optional<QString> getString(sql::Connection& c, Preferences key);
    // The store of a shared key, marked for upload, as one step of a caller's transaction (a
    // number written with the document that uses it); `announceShared` then tells the listeners
    // and starts the push, once that has committed.
    static void putSharedString(sql::Connection& c, Preferences key, const QString& value);
    void announceShared(Preferences key, const QString& value);
    // Several shared keys stored in one transaction, all or none; each then announced and pushed.
    QCoro::Task<void> putSharedStrings(QList<std::pair<Preferences, QString>> values);
    // The stored value; `defaultValue` when the key has no row; none when the row holds NULL.
    QCoro::Task<std::optional<QString>> getString(Preferences key, std::optional<QString> defaultValue = std::nullopt);
    // putString of the decimal text, then a second notification carrying the integer.
    QCoro::Task<void> putInt(Preferences key, int value);
    // `defaultValue` when nothing is stored; fails when the stored text is no decimal integer.
    QCoro::Task<int> getInt(Preferences key, int defaultValue);
    // putString of "1" or "0", then a second notification carrying the boolean.
    QCoro::Task<void> putBoolean(Preferences key, bool value);
    // True only for a stored "1".
    QCoro::Task<bool> getBoolean(Preferences key);
    // putString of the date text (DateTimeText), then a second notification carrying the date-time.
    QCoro::Task<void> putDate(Preferences key, QDateTime value);
    // The row whose key is `name`; fails when there is none.
    QCoro::Task<preference_info> getPrefbyKey(QString name);
    // A row from the server (`updated` its server stamp, when known): stored whole, then
    // notified with the row; but a stored row of its key waiting for upload stays, and nothing is
    // told, unless the server changed the record since this device last saw or sent it. A
    // waiting department list is then merged with the server's (both changed from the list last
    // seen here), and the merge, notified, waits for upload unless it is the server's list.
    QCoro::Task<void> upsertPreference(preference_info row, QString updated = {});
    // The comparable form of a preference's value as sent (ServerSeen::noteSending).
    static QString sentCopy(const std::optional<QString>& value);
    // Rows waiting for upload.
    QCoro::Task<QList<preference_info>> getUnsyncedPreferences();
    // Clears the pending state of the row whose key is `name`; no notification.
    QCoro::Task<void> setPreferenceAction(QString name);
    // After a push of `value`: stores the server's record id and clears the pending state, but
    // only while the row still holds that value (a newer write stays pending); `value` is what the
    // server was last seen to hold.
    QCoro::Task<void> setPreferenceSynced(QString name, std::optional<QString> value, QString serverId);

private:
    std::function<void(QString, QString)> m_synchronisedWrite;

    // putString of `text`, then the second notification with the typed value.
    QCoro::Task<void> putTyped(Preferences key, QString text, QVariant value);
};
