#pragma once

#include "platform/sql/companion.h"

#include <QDateTime>
#include <QString>
#include <optional>

struct inventory_status_info {
    QString id = {};
    QString statesMap = {};
    int unit = 0;
    QString unitValue = {};
    double used = 0.0;
    QString note = {};
    QDateTime date = {};
    int action = 0;
    QString inventoryId = {};
    QString parentStatusId = {};
    // What the row changed against the row it was made on (StatusRowChange): every device reads
    // the row as this change applied to the row before it in the shared order. Empty in a row
    // that stands for itself (a batch's first row, rows of earlier versions).
    QString madeChange = {};

    bool operator==(const inventory_status_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<inventory_status_info> {
    static constexpr auto table =
        sql::table<inventory_status_info>(
            "inventory_status_info", "inventory_status_info", "InventoryStatusInfoCompanion",
            sql::column(&inventory_status_info::id, "id", "id").primaryKey(),
            sql::column(&inventory_status_info::statesMap, "states_map", "statesMap"),
            sql::column(&inventory_status_info::unit, "unit", "unit"),
            sql::column(&inventory_status_info::unitValue, "unit_value", "unitValue"),
            sql::column(&inventory_status_info::used, "used", "used"),
            sql::column(&inventory_status_info::note, "note", "note"),
            sql::column(&inventory_status_info::date, "date", "date"),
            sql::column(&inventory_status_info::action, "action", "action"),
            sql::column(&inventory_status_info::inventoryId, "inventory_id", "inventoryId")
                .references("REFERENCES inventory_info (id)"),
            sql::column(&inventory_status_info::parentStatusId, "parent_status_id", "parentStatusId"),
            sql::column(&inventory_status_info::madeChange, "made_change", "madeChange").defaultsTo("''"))
            .syncedAs("inventory_status_info");
};

inline QString inventory_status_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject inventory_status_info::toJson() const
{
    return sql::toJson(*this);
}
inline size_t qHash(const inventory_status_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using InventoryStatusInfoCompanion = sql::Companion<inventory_status_info>;
