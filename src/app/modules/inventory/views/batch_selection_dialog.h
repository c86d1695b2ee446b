#pragma once

#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/bom_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

// The "Bill of Material" dialog: for each bill-of-material line of `product`, the quantity that
// `pieces` pieces need and the material batches to take it from. Completes when it has closed:
// the lines with their chosen batches, or none when a line has none (after "Cancel" too); an
// empty list for a product without a bill of material. Shown over `asking`'s window; none, and
// no dialog, once the screen that asks has closed (also while the lines load).
QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>>
showBatchSelectionDialog(product_info product, QDateTime date, double pieces, QPointer<QWidget> asking);
