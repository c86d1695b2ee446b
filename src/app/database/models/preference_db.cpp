#include "preference_db.h"

#include "app/database/models/table_access.h"
#include "app/domain/date_time_text.h"

#include <QDebug>

namespace {

using Prefs = TableAccess<preference_info>;
const QString byKey = QStringLiteral("\"key\" = ?");

void notifyValue(const QString& name, const QVariant& value)
{
    Prefs::notify(ListenerTables::preference_info, name, ListenerEvents::upsert,
                  QVariantMap{{QStringLiteral("key"), name}, {QStringLiteral("value"), value}});
}

// The server's row, unless the stored row of its key waits for upload: that value goes with the
// next push and a later pull brings what the server then holds. One step on the worker, so no
// write of this device comes between the look and the write. True when written.
QCoro::Task<bool> storeUnlessPending(preference_info row)
{
    return InventoryAppDatabase::instance().run([row](sql::Connection& c) {
        const std::optional<preference_info> stored = c.selectSingleOrNull<preference_info>(byKey, {row.key});
        if (stored && stored->action > enumIndex(ActionTypes::none))
            return false;
        c.upsert(row);
        return true;
    });
}

} // namespace

PreferenceDB& PreferenceDB::instance()
{
    static PreferenceDB db;
    return db;
}

namespace {

// A key's value (none or empty stores NULL), pending upload for a shared key.
PreferenceInfoCompanion valueRow(Preferences key, const std::optional<QString>& value)
{
    const bool synchronised = SyncPreferences::syncPrefList().contains(key);
    const std::optional<QString> stored = value && !value->isEmpty() ? value : std::nullopt;
    return PreferenceInfoCompanion()
        .set(&preference_info::key, enumName(key))
        .set(&preference_info::value, stored)
        .set(&preference_info::action, enumIndex(synchronised ? ActionTypes::create : ActionTypes::none));
}

} // namespace

QCoro::Task<void> PreferenceDB::putString(Preferences key, std::optional<QString> value)
{
    co_await Prefs::upsert(valueRow(key, value));
    const QVariant notified = value ? QVariant(*value) : QVariant();
    notifyValue(enumName(key), notified);
    if (SyncPreferences::syncPrefList().contains(key) && m_synchronisedWrite)
        m_synchronisedWrite(enumName(key), value.value_or(QString()));
}

void PreferenceDB::putString(sql::Connection& c, Preferences key, const QString& value)
{
    if (SyncPreferences::syncPrefList().contains(key))
        throw std::logic_error("A shared preference is stored with its push: " + enumName(key).toStdString());
    c.upsert(valueRow(key, value));
}

void PreferenceDB::putSharedString(sql::Connection& c, Preferences key, const QString& value)
{
    if (!SyncPreferences::syncPrefList().contains(key))
        throw std::logic_error("Not a shared preference: " + enumName(key).toStdString());
    c.upsert(valueRow(key, value));
}

void PreferenceDB::announceShared(Preferences key, const QString& value)
{
    const QString name = enumName(key);
    notifyValue(name, value);
    if (m_synchronisedWrite)
        m_synchronisedWrite(name, value);
}

std::optional<QString> PreferenceDB::getString(sql::Connection& c, Preferences key)
{
    const std::optional<preference_info> row = c.selectSingleOrNull<preference_info>(byKey, {enumName(key)});
    return row ? row->value : std::nullopt;
}

void PreferenceDB::announceString(Preferences key, const QString& value)
{
    notifyValue(enumName(key), value);
}

QCoro::Task<std::optional<QString>> PreferenceDB::getString(Preferences key, std::optional<QString> defaultValue)
{
    // (GCC 12 refuses a braced list inside co_await, hence the named binds.)
    const QVariantList binds{enumName(key)};
    const auto row = co_await Prefs::row(byKey, binds);
    co_return row ? row->value : defaultValue;
}

QCoro::Task<void> PreferenceDB::putTyped(Preferences key, QString text, QVariant value)
{
    co_await putString(key, text);
    notifyValue(enumName(key), value);
}

QCoro::Task<void> PreferenceDB::putInt(Preferences key, int value)
{
    return putTyped(key, QString::number(value), value);
}

QCoro::Task<int> PreferenceDB::getInt(Preferences key, int defaultValue)
{
    const std::optional<QString> text = co_await getString(key);
    if (!text)
        co_return defaultValue;
    bool ok = false;
    const int value = text->toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument("The preference " + enumName(key).toStdString() + " holds no integer");
    co_return value;
}

QCoro::Task<void> PreferenceDB::putBoolean(Preferences key, bool value)
{
    return putTyped(key, value ? QStringLiteral("1") : QStringLiteral("0"), value);
}

QCoro::Task<bool> PreferenceDB::getBoolean(Preferences key)
{
    co_return co_await getString(key) == QStringLiteral("1");
}

QCoro::Task<void> PreferenceDB::putDate(Preferences key, QDateTime value)
{
    return putTyped(key, DateTimeText::format(value), value);
}

QCoro::Task<preference_info> PreferenceDB::getPrefbyKey(QString name)
{
    return InventoryAppDatabase::instance().run(
        [name](sql::Connection& c) { return c.selectSingle<preference_info>(byKey, {name}); });
}

QCoro::Task<void> PreferenceDB::upsertPreference(preference_info row)
{
    const bool written = co_await storeUnlessPending(row);
    if (written)
        Prefs::notify(ListenerTables::preference_info, row.key, ListenerEvents::upsert, row);
}

QCoro::Task<QList<preference_info>> PreferenceDB::getUnsyncedPreferences()
{
    return Prefs::pending();
}

QCoro::Task<void> PreferenceDB::setPreferenceAction(QString name)
{
    const auto companion = PreferenceInfoCompanion().set(&preference_info::action, enumIndex(ActionTypes::none));
    const QVariantList binds{name};
    co_await Prefs::update(companion, byKey, binds);
}

QCoro::Task<void> PreferenceDB::setPreferenceSynced(QString name, std::optional<QString> value, QString serverId)
{
    auto companion = PreferenceInfoCompanion().set(&preference_info::action, enumIndex(ActionTypes::none));
    if (!serverId.isEmpty())
        companion.set(&preference_info::id, std::optional<QString>(serverId));
    const QString where = byKey + QStringLiteral(" AND \"value\" IS ?");
    const QVariantList binds{name, value ? QVariant(*value) : QVariant()};
    co_await Prefs::update(companion, where, binds);
}
