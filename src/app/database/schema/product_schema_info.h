/*
 * Describes a row that ties a sale product to a purchase product with a quantity and a unit, and
 * binds it to its table. Both links point at product_info, so that table comes first in the
 * creation order. Text, JSON and hash are left to the shared sql helpers.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QString>
#include <optional>

struct product_schema_info {
    QString id = {};
    /* Compared exactly by operator==, without tolerance: 0.1 + 0.2 and 0.3 count as different
       quantities. */
    double quantity = 0.0;
    int unit = 0;
    int action = 0;
    /* Neither link is optional: a default row holds empty ids, so both must be filled with
       existing product ids to satisfy the references below. */
    QString saleProduct = {};
    QString purchaseProduct = {};

    bool operator==(const product_schema_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<product_schema_info> {
    static constexpr auto table =
        sql::table<product_schema_info>(
            "product_schema_info", "product_schema_info", "ProductSchemaInfoCompanion",
            sql::column(&product_schema_info::id, "id", "id").primaryKey(),
            sql::column(&product_schema_info::quantity, "quantity", "quantity"),
            sql::column(&product_schema_info::unit, "unit", "unit"),
            sql::column(&product_schema_info::action, "action", "action"),
            sql::column(&product_schema_info::saleProduct, "sale_product", "saleProduct")
                .references("REFERENCES product_info (id)"),
            sql::column(&product_schema_info::purchaseProduct, "purchase_product", "purchaseProduct")
                .references("REFERENCES product_info (id)"))
            .syncedAs("product_schema_info");
};

inline QString product_schema_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject product_schema_info::toJson() const
{
    return sql::toJson(*this);
}
inline size_t qHash(const product_schema_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using ProductSchemaInfoCompanion = sql::Companion<product_schema_info>;
