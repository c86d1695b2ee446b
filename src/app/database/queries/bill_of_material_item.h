#pragma once

#include "platform/sql/sql_row.h"

#include <QJsonObject>
#include <QString>

// One material batch consumed by a production batch: its measure before and after the
// consumption and the amount consumed.
struct BillOfMaterialDBItem {
    QString batchNo;
    QString name;               // the material's name
    double currentUnitValue = 0.0;   // summed measure of the pieces after the consumption
    double previousUnitValue = 0.0;  // and before it
    double usage = 0.0;
    int baseUnit = 0;           // the material's unit category
    int unit = 0;               // the status row's unit index

    bool operator==(const BillOfMaterialDBItem&) const = default;

    // From one result row of the bill-of-material query; a NULL in any column fails with
    // std::invalid_argument.
    static BillOfMaterialDBItem fromQueryRow(const sql::SqlRow& row);
    QJsonObject toJson() const;
};
