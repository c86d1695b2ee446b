#include "preference_db.h"

#include "app/database/models/preference_seen.h"
#include "app/database/models/server_seen.h"
#include "app/database/models/table_access.h"
#include "app/domain/date_time_text.h"
#include "app/domain/department_lists.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

using Prefs = TableAccess<preference_info>;
const QString byKey = QStringLiteral("\"key\" = ?");

void notifyValue(const QString& name, const QVariant& value)
{
    Prefs::notify(ListenerTables::preference_info, name, ListenerEvents::upsert,
                  QVariantMap{{QStringLiteral("key"), name}, {QStringLiteral("value"), value}});
}

const QString& collection()
{
    return sql::collectionOf<preference_info>();
}

// Whether `stored` is a later number of the same series as `incoming` ("DC-7" after "DC-5"):
// for the keys that hold the last number a device issued, which never goes back.
bool isLaterNumber(const QString& key, const std::optional<QString>& stored, const std::optional<QString>& incoming)
{
    static const QStringList sequences{enumName(Preferences::lastBillNumber), enumName(Preferences::lastDocNumber),
                                       enumName(Preferences::lastPoNumber)};
    if (!sequences.contains(key) || !stored || !incoming)
        return false;
    static const QRegularExpression numbered(QStringLiteral("^(.*?)(\\d+)$"));
    const QRegularExpressionMatch here = numbered.match(*stored);
    const QRegularExpressionMatch there = numbered.match(*incoming);
    return here.hasMatch() && there.hasMatch() && here.captured(1) == there.captured(1)
        && here.captured(2).toULongLong() > there.captured(2).toULongLong();
}

// The family of a department list's key; none for any other key.
std::optional<StageType> departmentListType(const QString& key)
{
    if (key == enumName(Preferences::saleStages))
        return StageType::sales;
    if (key == enumName(Preferences::purchaseStages))
        return StageType::purchase;
    return std::nullopt;
}

// A department list waiting here and the server's copy, changed by another device since this
// one last saw it (or never seen here at all), are merged against the list last seen, so that
// neither device's renames and removals are lost: the merge, waiting for upload unless it is the
// server's list. None when the key holds no department list, the server's copy is one this
// device has seen or sent, or a list cannot be read (the usual rule then decides).
std::optional<preference_info> mergedDepartments(sql::Connection& c, const preference_info& stored,
                                                 const preference_info& incoming, const QString& updated)
{
    const std::optional<StageType> type = departmentListType(incoming.key);
    if (!type || !incoming.id)
        return std::nullopt;
    const bool neverSeen = !stored.id || stored.id->isEmpty();
    if (!neverSeen
        && (stored.id != incoming.id || !ServerSeen::changedSinceSeen(c, collection(), *incoming.id, updated)
            || ServerSeen::isOwnCopy(c, collection(), *incoming.id, PreferenceDB::sentCopy(incoming.value))))
        return std::nullopt;
    QList<StageEntry> merged, there;
    try {
        const QList<StageEntry> base =
            neverSeen ? QList<StageEntry>() : InventoryStages::companyListFromJson(PreferenceSeen::value(c, incoming.key), *type);
        there = InventoryStages::companyListFromJson(incoming.value, *type);
        merged = DepartmentLists::merge(base, InventoryStages::companyListFromJson(stored.value, *type), there);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    preference_info row = incoming;
    if (merged != there) {
        row.value = DepartmentLists::toJson(merged);
        row.action = enumIndex(ActionTypes::create);
    }
    return row;
}

// The server's row whole (a value it lacks clears the stored one), unless the stored row of its
// key waits for upload and the server's copy is one this device has seen or sent: that value goes
// with the next push. A copy the server changed since replaces it, as for the synchronised rows;
// a department list is merged with it. What the server holds is recorded as seen (`updated`, the
// server's stamp of the record, and the value). One step on the worker, so no write of this
// device comes between the look and the write. Gives the row written, if any.
QCoro::Task<std::optional<preference_info>> storeUnlessPending(preference_info row, QString updated)
{
    return InventoryAppDatabase::instance().run([row, updated](sql::Connection& c) {
        return c.transaction([&]() -> std::optional<preference_info> {
            const std::optional<preference_info> stored = c.selectSingleOrNull<preference_info>(byKey, {row.key});
            const bool wasWaiting = stored && stored->action > enumIndex(ActionTypes::none);
            const std::optional<preference_info> merged =
                wasWaiting ? mergedDepartments(c, *stored, row, updated) : std::nullopt;
            if (wasWaiting && !merged && row.id && stored->id == row.id) {
                const ServerSeen::Stamps stamp{{*row.id, updated}};
                ServerSeen::releaseChanged(c, collection(), sql::tableInfo<preference_info>().name, stamp,
                                           [&](const QString&) { return PreferenceDB::sentCopy(row.value); });
            }
            const bool waiting = stored
                && c.selectSingle<preference_info>(byKey, {row.key}).action > enumIndex(ActionTypes::none);
            if (row.id && !updated.isEmpty()) {
                ServerSeen::record(c, collection(), {{*row.id, updated}});
                PreferenceSeen::record(c, row.key, row.value);
            }
            if (merged) {
                c.upsertWhole(*merged);
                return merged;
            }
            if (stored && isLaterNumber(row.key, stored->value, row.value)) {
                // A number issued here stays the last one, and the server is told.
                c.execute(QStringLiteral("UPDATE preference_info SET action = ? WHERE \"key\" = ?"),
                          {enumIndex(ActionTypes::create), row.key});
                return std::nullopt;
            }
            if (waiting)
                return std::nullopt;
            c.upsertWhole(row);
            return row;
        });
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

QCoro::Task<void> PreferenceDB::putSharedStrings(QList<std::pair<Preferences, QString>> values)
{
    // Named first: GCC 12 destroys a capturing lambda written inside a co_await twice.
    auto storeAll = [values](sql::Connection& c) {
        for (const auto& [key, value] : values)
            putSharedString(c, key, value);
    };
    QCoro::Task<void> storing = InventoryAppDatabase::instance().transaction(std::move(storeAll));
    co_await std::move(storing);
    for (const auto& [key, value] : values)
        announceShared(key, value);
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

QString PreferenceDB::sentCopy(const std::optional<QString>& value)
{
    return QStringLiteral("value:") + value.value_or(QString());
}

QCoro::Task<void> PreferenceDB::upsertPreference(preference_info row, QString updated)
{
    const std::optional<preference_info> written = co_await storeUnlessPending(row, updated);
    if (written)
        Prefs::notify(ListenerTables::preference_info, written->key, ListenerEvents::upsert, *written);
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
    // The server holds the value sent: what a later change here is made from.
    auto storeSynced = [companion, where, binds, name, value](sql::Connection& c) {
        c.update(companion, where, binds);
        PreferenceSeen::record(c, name, value);
    };
    QCoro::Task<void> storing = InventoryAppDatabase::instance().transaction(std::move(storeSynced));
    co_await std::move(storing);
}
