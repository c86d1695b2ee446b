/*
 * Converts a row of the bill-of-material query into a typed item, and an item into JSON. Each
 * column is fetched through one checking helper, so an item built from a row has no field that
 * stands in for a missing value.
 */
#include "bill_of_material_db_item.h"

#include <stdexcept>

namespace {

const QVariant& present(const sql::SqlRow& row, const char* column)
{
    const QVariant& value = row.value(QString::fromLatin1(column));
    // Without this test a NULL would convert quietly to an empty text or to 0 and look like a real
    // measure.
    if (value.isNull())
        throw std::invalid_argument(std::string("Bill-of-material row without ") + column);
    return value;
}

} // namespace

BillOfMaterialDBItem BillOfMaterialDBItem::fromQueryRow(const sql::SqlRow& row)
{
    // The values are matched to the fields by position, so their order must follow the struct;
    // swapping the two unit values would still compile. They are evaluated left to right, so if
    // both `name` and `usage` are NULL, the exception names `name`.
    return BillOfMaterialDBItem{present(row, "batch_no").toString(),
                                present(row, "name").toString(),
                                present(row, "current_unit_value").toDouble(),
                                present(row, "previous_unit_value").toDouble(),
                                present(row, "usage").toDouble(),
                                present(row, "base_unit").toInt(),
                                present(row, "unit").toInt()};
}

QJsonObject BillOfMaterialDBItem::toJson() const
{
    // The two measures take a `sum_` prefix here that the query's columns lack, so these keys
    // cannot stand in for the column names fromQueryRow reads.
    return QJsonObject{{QStringLiteral("batch_no"), batchNo},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("sum_current_unit_value"), currentUnitValue},
                       {QStringLiteral("sum_previous_unit_value"), previousUnitValue},
                       {QStringLiteral("usage"), usage},
                       {QStringLiteral("base_unit"), baseUnit},
                       {QStringLiteral("unit"), unit}};
}
