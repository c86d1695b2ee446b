/*
 * Represents one batch of a product, the link between the product, the document it was booked
 * under and its history. Rows of inventory_status_info carry this id as inventoryId, and the stock
 * queries go from product to batches to the newest status row of each.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QString>
#include <optional>

struct inventory_info {
    QString id = {};
    QString batchNo = {};
    /* The stock queries count a batch only while this is below 3: at 2 its stock is included, at 3
       it is left out though the row remains. */
    int action = 0;
    QString productId = {};
    QString inventoryDocId = {};

    bool operator==(const inventory_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<inventory_info> {
    /* batch_no is unique over the whole table, not per product, so two products cannot share a
       batch number. */
    static constexpr auto table =
        sql::table<inventory_info>("inventory_info", "inventory_info", "InventoryInfoCompanion",
                                   sql::column(&inventory_info::id, "id", "id").primaryKey(),
                                   sql::column(&inventory_info::batchNo, "batch_no", "batchNo").unique(),
                                   sql::column(&inventory_info::action, "action", "action"),
                                   sql::column(&inventory_info::productId, "product_id", "productId")
                                       .references("REFERENCES product_info (id)"),
                                   sql::column(&inventory_info::inventoryDocId, "inventory_doc_id", "inventoryDocId")
                                       .references("REFERENCES inventory_doc_info (id)"))
            .syncedAs("inventory_info");
};

inline QString inventory_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject inventory_info::toJson() const
{
    return sql::toJson(*this);
}
inline size_t qHash(const inventory_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using InventoryInfoCompanion = sql::Companion<inventory_info>;
