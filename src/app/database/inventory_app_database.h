#pragma once

#include "app/database/on_db_listener.h"
#include "platform/sql/database.h"

#include <QObject>

#include <any>
#include <memory>

// The application's one database: the encrypted file, its worker and its change listeners.
// Made at its first use and kept for the rest of the process.
class InventoryAppDatabase {
public:
    static InventoryAppDatabase& instance();
    // Closes and forgets the process-wide database; the next instance() opens the file anew.
    // Used when the file is deleted, and by tests that give each case its own folder.
    static void resetInstance();
    // Hands over the process-wide database as it is, open, and leaves none in its place; `adopt`
    // makes one handed over the process's again. Lets a caller that works several stores in turn
    // keep each open instead of keying its file anew at every turn.
    static std::unique_ptr<InventoryAppDatabase> release();
    static void adopt(std::unique_ptr<InventoryAppDatabase> database);

    explicit InventoryAppDatabase(sql::OpenOptions options);

    template <class F>
    auto run(F work)
    {
        return m_database.run(std::move(work));
    }
    template <class F>
    auto transaction(F work)
    {
        return m_database.transaction(std::move(work));
    }
    template <class F>
    auto sharedTransaction(F work)
    {
        return m_database.sharedTransaction(std::move(work));
    }
    QCoro::Task<void> close() { return m_database.close(); }

    sql::Database& database() { return m_database; }

    // Registration: a plain append (the same listener may stand twice) and the removal of its
    // first entry; removing one that is not registered changes nothing.
    void addListener(OnDBListener* listener) { m_listeners.append(listener); }
    void removeListener(OnDBListener* listener);
    const QList<OnDBListener*>& listeners() const { return m_listeners; }

    // Queues one delivery on the UI thread's event loop and returns at once. The delivery walks
    // the listeners as they stand when it runs and calls each one that hears `table`, in order
    // of registration. A listener that throws is logged; the others still hear the event.
    // Callers notify only after their write has committed.
    void notifyListeners(ListenerTables table, const QString& id, ListenerEvents event, std::any object = {});

private:
    void deliver(ListenerTables table, const QString& id, ListenerEvents event, const std::any& object);

    sql::Database m_database;
    QList<OnDBListener*> m_listeners;
    QObject m_deliveries; // deliveries still queued are dropped with the database
};
