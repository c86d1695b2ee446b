#include "inventory_app_database.h"

#include "app/database/connection/native.h"

namespace {
std::unique_ptr<InventoryAppDatabase>& slot()
{
    static std::unique_ptr<InventoryAppDatabase> database;
    return database;
}
} // namespace

InventoryAppDatabase::InventoryAppDatabase(sql::OpenOptions options) : m_database(std::move(options)) {}

InventoryAppDatabase& InventoryAppDatabase::instance()
{
    auto& database = slot();
    if (!database)
        database = std::make_unique<InventoryAppDatabase>(connect());
    return *database;
}

void InventoryAppDatabase::resetInstance()
{
    slot().reset();
}
