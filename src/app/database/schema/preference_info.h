/*
 * Maps a preference row to its table: the struct holds the data, the schema below binds each field
 * to a column, and text, JSON and hash go through the shared sql helpers.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QString>
#include <optional>

struct preference_info {
    QString key = {};
    std::optional<QString> value = {};
    /* Nullable and not the primary key, so a filter such as "id" = ? matches no row whose id is
       null. */
    std::optional<QString> id = {};
    int action = 0;

    bool operator==(const preference_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<preference_info> {
    static constexpr auto table =
        sql::table<preference_info>("preference_info", "preference_info", "PreferenceInfoCompanion",
                                    sql::column(&preference_info::key, "key", "key").primaryKey(),
                                    sql::column(&preference_info::value, "value", "value"),
                                    sql::column(&preference_info::id, "id", "id"),
                                    sql::column(&preference_info::action, "action", "action").defaultsTo("0"))
            .syncedAs("preference_info");
};

/* Stays below the schema, since a specialisation must be declared before anything that would
   instantiate it. */
inline QString preference_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject preference_info::toJson() const
{
    return sql::toJson(*this);
}
inline size_t qHash(const preference_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using PreferenceInfoCompanion = sql::Companion<preference_info>;
