/*
 * Manages the default specification names of both product types, each stored as a JSON array under
 * its own preference key. start() joins the listeners, reads the names and then works out whether
 * each preference still waits to be synced. onSubmit() shows a new name first and writes it in the
 * background, while removeName() writes first and changes the list after. A preference
 * notification makes onDBUpdate() recompute the sync state, not the names. The coroutine methods
 * hold a shared pointer to the object, so it must be owned by a std::shared_ptr.
 */
#include "product_specs_manager.h"

#include "app/database/inventory_app_database.h"
#include "app/database/models/preference_db.h"
#include "app/modules/settings/controllers/settings_access.h"
#include "platform/navigation/navigator.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

Preferences keyOf(ProductType type)
{
    return type == ProductType::sales ? Preferences::saleDefualtProudctSpecs : Preferences::purchaseDefualtProductSpecs;
}

QString keyName(ProductType type)
{
    return enumName(keyOf(type));
}

// Gives 1 while the type's preference is among the unsynced rows, else 0; onSubmit() and
// removeName() set the same 1 directly after a change.
QCoro::Task<int> waitingState(ProductType type)
{
    for (const preference_info& row : co_await PreferenceDB::instance().getUnsyncedPreferences()) {
        if (row.key == keyName(type))
            co_return 1;
    }
    co_return 0;
}

} // namespace

ProductSpecsManager::ProductSpecsManager() : canWrite(SettingsAccess::canChangeCompanySettings())
{
}

ProductSpecsManager::~ProductSpecsManager()
{
    stop();
}

QCoro::Task<void> ProductSpecsManager::start()
{
    // Keeps the object alive across the waits below, even if the page lets go of it.
    const auto keep = shared_from_this();
    // Lets start() be called again without registering twice.
    if (!m_listening) {
        InventoryAppDatabase::instance().addListener(this);
        m_listening = true;
    }
    // Each type has its own try, so a failed read is logged and the other type is still read. The
    // sync states come in a second loop, after both lists have been handled.
    for (ProductType type : {ProductType::sales, ProductType::purchase}) {
        try {
            const std::optional<QString> stored = co_await PreferenceDB::instance().getString(keyOf(type));
            names(type).set(stored ? parseNames(*stored) : QStringList());
        } catch (const std::exception& error) {
            qCWarning(lcSettings).noquote() << "The default specification names cannot be read:" << error.what();
        }
    }
    for (ProductType type : {ProductType::sales, ProductType::purchase}) {
        const auto waiting = co_await waitingState(type);
        syncState(type).set(waiting);
    }
}

// Can be called repeatedly, since the flag is cleared; the destructor calls it again after an
// explicit stop.
void ProductSpecsManager::stop()
{
    if (m_listening)
        InventoryAppDatabase::instance().removeListener(this);
    m_listening = false;
}

// Text that is not a JSON array, damaged text included, gives an empty list. Elements that are not
// strings are converted: ["A",5] becomes "A" and "5".
QStringList ProductSpecsManager::parseNames(const QString& stored)
{
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
    QStringList out;
    if (!document.isArray())
        return out;
    for (const QJsonValue& element : document.array())
        out.append(element.isString() ? element.toString() : element.toVariant().toString());
    return out;
}

QString ProductSpecsManager::encodeNames(const QStringList& names)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

// True means the name was accepted and listed, not that it is stored yet. The typed text stays
// after a refusal or when blank, but is cleared for a duplicate.
bool ProductSpecsManager::onSubmit()
{
    const QString name = newName.text().trimmed();
    auto& prompts = nav::Navigator::instance().prompts();
    if (!canWrite) {
        prompts.showMessage(SettingsAccess::refusal);
        return false;
    }
    if (name.isEmpty()) {
        prompts.showMessage(QStringLiteral("Specification cannot be empty"));
        return false;
    }
    const ProductType type = shownType();
    QStringList list = names(type)();
    // Compares the trimmed name exactly, so "Red" and "red" are two different names.
    if (list.contains(name)) {
        prompts.showMessage(QStringLiteral("Specification already exists"));
        newName.text.set(QString());
        return false;
    }
    list.append(name);
    names(type).set(list);
    // Runs on after onSubmit() returns, with the key and text as its own copies and no use of the
    // object. A failure is only logged, and the name stays listed.
    [](Preferences key, QString value) -> QCoro::Task<void> {
        try {
            co_await PreferenceDB::instance().putString(key, value);
        } catch (const std::exception& error) {
            qCWarning(lcSettings).noquote() << "The default specification names were not stored:" << error.what();
        }
    }(keyOf(type), encodeNames(list));
    syncState(type).set(1);
    newName.text.set(QString());
    return true;
}

QCoro::Task<void> ProductSpecsManager::removeName(QString name)
{
    const auto keep = shared_from_this();
    if (!canWrite) {
        nav::Navigator::instance().prompts().showMessage(SettingsAccess::refusal);
        co_return;
    }
    // Fixed before the wait: the user may switch the shown type while the write runs, and the
    // result must go to the list it came from.
    const ProductType type = shownType();
    QStringList list = names(type)();
    if (!list.removeOne(name))
        co_return;
    // The shown list changes only after the write succeeds, so a failure leaves the name visible
    // and needs no undo.
    try {
        co_await PreferenceDB::instance().putString(keyOf(type), encodeNames(list));
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "The default specification names were not stored:" << error.what();
        nav::Navigator::instance().prompts().showMessage(removalFailed);
        co_return;
    }
    names(type).set(list);
    syncState(type).set(1);
}

QCoro::Task<void> ProductSpecsManager::refreshSyncState(ProductType type)
{
    const auto keep = shared_from_this();
    const auto waiting = co_await waitingState(type);
    syncState(type).set(waiting);
}

// Notifications without an object are ignored. The refresh is not awaited; it holds its own shared
// pointer until it is done.
void ProductSpecsManager::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents, const std::any& object)
{
    if (table != ListenerTables::preference_info || !object.has_value())
        return;
    for (ProductType type : {ProductType::sales, ProductType::purchase}) {
        if (id == keyName(type))
            refreshSyncState(type);
    }
}
