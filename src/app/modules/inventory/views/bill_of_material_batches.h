#pragma once

#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/bom_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

// The "Bill of Material" question of a stage move: per line of the product's bill of material
// the required quantity and the material batches to take it from, ticked in the order they are
// to be used. None when the user cancels or the product's lines cannot be read.
namespace BillOfMaterialBatches {

QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>> ask(QPointer<QWidget> over, product_info product,
                                                               QDateTime date, double pieces);

} // namespace BillOfMaterialBatches
