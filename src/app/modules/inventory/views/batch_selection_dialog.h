#pragma once

#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/bom_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>

#include <optional>

class QWidget;

// The "Bill of Material" dialog: for each bill-of-material line of `product`, the quantity that
// `pieces` pieces need and the material batches to take it from. Completes when it has closed:
// the lines with their chosen batches, or none when a line has none (after "Cancel" too); an
// empty list for a product without a bill of material.
QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>>
showBatchSelectionDialog(product_info product, QDateTime date, double pieces, QWidget* parent = nullptr);
