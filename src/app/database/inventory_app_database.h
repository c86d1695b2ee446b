#pragma once

#include "platform/sql/database.h"

#include <memory>

// The application's one database: the encrypted file, its worker and (later) its listeners.
// Made at its first use and kept for the rest of the process.
class InventoryAppDatabase {
public:
    static InventoryAppDatabase& instance();
    // Closes and forgets the process-wide database; the next instance() opens the file anew.
    // Used when the file is deleted, and by tests that give each case its own folder.
    static void resetInstance();

    explicit InventoryAppDatabase(sql::OpenOptions options);

    template <class F>
    auto run(F work) { return m_database.run(std::move(work)); }
    template <class F>
    auto transaction(F work) { return m_database.transaction(std::move(work)); }
    QCoro::Task<void> close() { return m_database.close(); }

    sql::Database& database() { return m_database; }

private:
    sql::Database m_database;
};
