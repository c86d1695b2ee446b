/*
 * Stores one batch's value for a specification: inventoryId names the batch, schemaId the
 * specification it answers. The struct holds plain values, the sql::Schema specialization ties
 * each member to a column, and the text, JSON and hash functions hand the whole record to generic
 * sql code. A new member therefore needs its own column entry below.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QString>
#include <optional>

struct batch_specification_info {
    QString id = {};
    QString value = {};
    int action = 0;
    bool selected = false;
    /* Equality tells an absent order from 0, so a row without an order is not the same as one at
       order 0. */
    std::optional<int> order = {};
    QString inventoryId = {};
    QString schemaId = {};

    bool operator==(const batch_specification_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<batch_specification_info> {
    /* The schema_id reference must use batch_specificationschema_info, the table's SQL name, and
       not the name that table is synced under. */
    static constexpr auto table =
        sql::table<batch_specification_info>(
            "batch_specification_info", "batch_specification_info", "BatchSpecificationInfoCompanion",
            sql::column(&batch_specification_info::id, "id", "id").primaryKey(),
            sql::column(&batch_specification_info::value, "value", "value").length(1, 50),
            sql::column(&batch_specification_info::action, "action", "action"),
            sql::column(&batch_specification_info::selected, "selected", "selected"),
            sql::column(&batch_specification_info::order, "order", "order"),
            sql::column(&batch_specification_info::inventoryId, "inventory_id", "inventoryId")
                .references("REFERENCES inventory_info (id)"),
            sql::column(&batch_specification_info::schemaId, "schema_id", "schemaId")
                .references("REFERENCES batch_specificationschema_info (id)"))
            .syncedAs("batch_specification_info");
};

inline QString batch_specification_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject batch_specification_info::toJson() const
{
    return sql::toJson(*this);
}
inline size_t qHash(const batch_specification_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using BatchSpecificationInfoCompanion = sql::Companion<batch_specification_info>;
