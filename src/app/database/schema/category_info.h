/*
 * Maps a named product category, tied to one product type, between a C++ record and its table row,
 * with text, JSON and hash forms derived from the whole record.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QString>
#include <optional>

struct category_info {
    QString id = {};
    QString name = {};
    int productType = 0;
    int action = 0;

    bool operator==(const category_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<category_info> {
    /* The table is category_info locally but is synced as product_category_info, so renaming one
       does not rename the other. The name is declared 1 to 50 characters long; a default-built
       record has an empty one and must be given a name first. */
    static constexpr auto table =
        sql::table<category_info>("category_info", "category_info", "CategoryInfoCompanion",
                                  sql::column(&category_info::id, "id", "id").primaryKey(),
                                  sql::column(&category_info::name, "name", "name").length(1, 50),
                                  sql::column(&category_info::productType, "product_type", "productType"),
                                  sql::column(&category_info::action, "action", "action"))
            .syncedAs("product_category_info");
};

inline QString category_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject category_info::toJson() const
{
    return sql::toJson(*this);
}
inline size_t qHash(const category_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using CategoryInfoCompanion = sql::Companion<category_info>;
