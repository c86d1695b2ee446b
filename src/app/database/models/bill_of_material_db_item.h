#pragma once

#include "platform/sql/sql_row.h"

#include <QJsonObject>
#include <QString>

// One raw-material batch that a production batch consumed, with the amount it gave.
struct BillOfMaterialDBItem {
    QString batchNo;
    QString name; // the material's product name
    double currentUnitValue = 0.0; // the batch's summed measures after the consumption
    double previousUnitValue = 0.0; // and just before it
    double usage = 0.0; // what the consumption took, to two decimals
    int baseUnit = 0; // the material's UnitCategory index
    int unit = 0; // the batch's unit index

    bool operator==(const BillOfMaterialDBItem&) const = default;

    // From one result row of the bill-of-material query; a NULL in any column fails with
    // std::invalid_argument.
    static BillOfMaterialDBItem fromQueryRow(const sql::SqlRow& row);
    QJsonObject toJson() const;
};
