/*
 * Defines the specifications that batch_specification_info rows give values for, those rows
 * pointing here through their schemaId. The record is mapped to its table by the sql::Schema
 * specialization, on which the companion alias and the conversions at the end build.
 */
#pragma once

#include "platform/sql/companion.h"

#include <QString>
#include <optional>

struct batch_specification_schema_info {
    QString id = {};
    QString name = {};
    QString option = {};
    int type = 0;
    int action = 0;
    int productType = 0;
    /* This spelling is also the column's name, so correcting it in the mapping would change the
       stored schema, not just the C++ member. */
    bool isdefualt = false;

    bool operator==(const batch_specification_schema_info&) const = default;
    QString toString() const;
    QJsonObject toJson() const;
};

template <>
struct sql::Schema<batch_specification_schema_info> {
    /* The SQL table name lacks the underscore that the sync name has; foreign keys must use the
       first, so the two are not interchangeable. */
    static constexpr auto table =
        sql::table<batch_specification_schema_info>(
            "batch_specificationschema_info", "batch_specification_schema_info",
            "BatchSpecificationschemaInfoCompanion",
            sql::column(&batch_specification_schema_info::id, "id", "id").primaryKey(),
            sql::column(&batch_specification_schema_info::name, "name", "name"),
            sql::column(&batch_specification_schema_info::option, "option", "option"),
            sql::column(&batch_specification_schema_info::type, "type", "type"),
            sql::column(&batch_specification_schema_info::action, "action", "action"),
            sql::column(&batch_specification_schema_info::productType, "product_type", "productType"),
            sql::column(&batch_specification_schema_info::isdefualt, "isdefualt", "isdefualt"))
            .syncedAs("batch_specification_schema_info");
};

/* Stays below the specialization, since C++ wants an explicit specialization declared before a use
   that would instantiate the primary template. */
inline QString batch_specification_schema_info::toString() const
{
    return sql::toText(*this);
}
inline QJsonObject batch_specification_schema_info::toJson() const
{
    return sql::toJson(*this);
}
inline size_t qHash(const batch_specification_schema_info& record, size_t seed = 0)
{
    return sql::recordHash(record, seed);
}

using BatchSpecificationschemaInfoCompanion = sql::Companion<batch_specification_schema_info>;
