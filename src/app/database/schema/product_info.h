/*
 * Describes a product row and binds its fields to the product_info table. The struct is plain data
 * with a default for every field; the schema adds what the struct cannot express: the primary key,
 * the unique code, the name length and the link to a category. Text, JSON and hash hand the whole
 * record to the shared sql helpers.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QDateTime>
#include <QString>
#include <optional>

struct product_info {
    QString id = {};
    QString name = {};
    QString code = {};
    std::optional<QString> description = {};
    bool enabled = false;
    int type = 0;
    int pkgMultiplier = 0;
    int baseUnit = 0;
    /* Holds an ActionTypes index; SyncState treats any value above 0 as waiting for upload, and 3
       or more as hidden from live readers. */
    int action = 0;
    QDateTime productDate = {};
    std::optional<QString> extras = {};
    /* Null for a product without a category; otherwise the id of a category_info row, a table
       created before this one. */
    std::optional<QString> categoryId = {};

    /* Compares every field, action included, so SyncState::setIfUnchanged leaves a row alone once
       any of them differs from the copy sent. */
    bool operator==(const product_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<product_info> {
    static constexpr auto table =
        sql::table<product_info>("product_info", "product_info", "ProductInfoCompanion",
                                 sql::column(&product_info::id, "id", "id").primaryKey(),
                                 sql::column(&product_info::name, "name", "name").length(1, 50),
                                 sql::column(&product_info::code, "code", "code").unique(),
                                 sql::column(&product_info::description, "description", "description"),
                                 sql::column(&product_info::enabled, "enabled", "enabled"),
                                 sql::column(&product_info::type, "type", "type"),
                                 sql::column(&product_info::pkgMultiplier, "pkg_multiplier", "pkgMultiplier"),
                                 sql::column(&product_info::baseUnit, "base_unit", "baseUnit"),
                                 sql::column(&product_info::action, "action", "action"),
                                 sql::column(&product_info::productDate, "product_date", "productDate"),
                                 sql::column(&product_info::extras, "extras", "extras"),
                                 sql::column(&product_info::categoryId, "category_id", "categoryId")
                                     .references("REFERENCES category_info (id)"))
            .syncedAs("product_info");
};

inline QString product_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject product_info::toJson() const
{
    return sql::toJson(*this);
}
inline size_t qHash(const product_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using ProductInfoCompanion = sql::Companion<product_info>;
