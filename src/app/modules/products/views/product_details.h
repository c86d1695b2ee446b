#pragma once

#include "app/utils/inventory_records/dashboard_records.h"

#include <QCoroTask>
#include <QString>

class HkDialog;

// The dialog "Product Details": one product read-only (main fields, specifications, stock per
// company stage and, for a sale product, its bill of material), with Edit, Delete, Copy and
// View Inventory. Each dialog works on a controller of its own and follows its product.
namespace ProductDetails {

// Reads the product, selects it and opens the dialog (not awaited); a product that is gone
// opens nothing. Completes once the dialog is open, with it (null when nothing opened).
QCoro::Task<HkDialog*> productDetailsDialog(QString productId);

// What an "Inventory Status" line shows after the stage's name: the stock in its unit, then
// the purchase store's total and used amounts, or the pieces times the package multiplier.
QString stockText(const StageStockItem& item);

} // namespace ProductDetails
