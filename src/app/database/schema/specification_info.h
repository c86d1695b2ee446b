/*
 * Describes one field and value pair that belongs to a product, and binds it to the
 * specification_info table. The struct carries the data, the schema the length limits and the
 * product link, and the shared sql helpers produce text, JSON and hash.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QString>
#include <optional>

struct specification_info {
    QString id = {};
    QString field = {};
    QString value = {};
    int action = 0;
    QString productId = {};

    bool operator==(const specification_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<specification_info> {
    /* The local table and the synced name differ here: rows live in specification_info but sync as
       product_specification_info. Field and value are each declared 1 to 50 long, so the empty
       defaults do not meet the limits. */
    static constexpr auto table =
        sql::table<specification_info>("specification_info", "specification_info", "SpecificationInfoCompanion",
                                       sql::column(&specification_info::id, "id", "id").primaryKey(),
                                       sql::column(&specification_info::field, "field", "field").length(1, 50),
                                       sql::column(&specification_info::value, "value", "value").length(1, 50),
                                       sql::column(&specification_info::action, "action", "action"),
                                       sql::column(&specification_info::productId, "product_id", "productId")
                                           .references("REFERENCES product_info (id)"))
            .syncedAs("product_specification_info");
};

inline QString specification_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject specification_info::toJson() const
{
    return sql::toJson(*this);
}
/* Must agree with operator==: records that compare equal need equal hashes, or QHash and QSet
   lookups miss them. */
inline size_t qHash(const specification_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using SpecificationInfoCompanion = sql::Companion<specification_info>;
