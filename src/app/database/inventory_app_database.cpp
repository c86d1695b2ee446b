/*
 * Keeps the shared database object in one slot and tells listeners of changes to its tables.
 * instance() fills an empty slot on demand; the other static methods empty or replace it.
 * Notifications go through the event queue, so notifyListeners() calls no handler itself.
 */
#include "inventory_app_database.h"

#include "app/database/connection/native.h"
#include "app/domain/log_categories.h"

#include <QDebug>

namespace {
std::unique_ptr<InventoryAppDatabase>& slot()
{
    static std::unique_ptr<InventoryAppDatabase> database;
    return database;
}
} // namespace

InventoryAppDatabase::InventoryAppDatabase(sql::OpenOptions options) : m_database(std::move(options))
{
}

InventoryAppDatabase& InventoryAppDatabase::instance()
{
    auto& database = slot();
    if (!database)
        database = std::make_unique<InventoryAppDatabase>(connect());
    return *database;
}

// Destroys the object, so references taken from instance() dangle; the next instance() call builds
// a new one.
void InventoryAppDatabase::resetInstance()
{
    slot().reset();
}

// The caller now owns the database, and instance() would make a second one unless adopt() fills
// the slot first.
std::unique_ptr<InventoryAppDatabase> InventoryAppDatabase::release()
{
    return std::move(slot());
}

void InventoryAppDatabase::adopt(std::unique_ptr<InventoryAppDatabase> database)
{
    slot() = std::move(database);
}

void InventoryAppDatabase::removeListener(OnDBListener* listener)
{
    m_listeners.removeOne(listener);
}

// Events still queued when m_deliveries is destroyed are dropped.
void InventoryAppDatabase::notifyListeners(ListenerTables table, const QString& id, ListenerEvents event,
                                           std::any object)
{
    // Queued behind every event already posted, so deliveries keep the order of notification.
    QMetaObject::invokeMethod(
        &m_deliveries, [this, table, id, event, object = std::move(object)] { deliver(table, id, event, object); },
        Qt::QueuedConnection);
}

void InventoryAppDatabase::deliver(ListenerTables table, const QString& id, ListenerEvents event,
                                   const std::any& object)
{
    // A copy, so the walk survives a handler that registers or removes a listener; one removed
    // meanwhile is skipped, since it may be gone.
    const QList<OnDBListener*> listeners = m_listeners;
    for (OnDBListener* listener : listeners) {
        // contains() compares pointers only and comes first, so a removed listener is never
        // dereferenced.
        if (!m_listeners.contains(listener) || !listener->listenTables().contains(table))
            continue;
        // A handler's exception stops here, so later listeners still get the event and nothing
        // escapes into Qt's event loop.
        try {
            listener->onDBUpdate(table, id, event, object);
        } catch (const std::exception& error) {
            qCWarning(lcDatabase).noquote()
                << "A database listener failed on" << enumText(table) << "event:" << error.what();
        } catch (...) {
            qCWarning(lcDatabase).noquote() << "A database listener failed on" << enumText(table) << "event";
        }
    }
}
