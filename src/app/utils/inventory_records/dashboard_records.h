#pragma once

#include "app/database/queries/dashboard_batch_item.h"
#include "app/database/schema/product_info.h"
#include "app/domain/constants.h"
#include "app/domain/inventory_stage_manager.h"

#include <QList>
#include <QString>

#include <cmath>

// One department of the chosen product: its stock in the shown unit.
struct StageTile {
    Stages stage = Stages::none;
    QString stageName;
    QString subLabel;
    QString icon;
    quint32 color = 0;
    double amount = 0.0;
    QString unitName; // "" when the unit is unknown

    bool operator==(const StageTile&) const = default;
};

// One cell of a products table: a product's stock at one department, in the shown unit.
struct StageStockItem {
    Stages stage = Stages::none;
    double stock = 0.0;
    double used = 0.0;
    QString unitName;
    int pkgMultiplier = 1;

    bool operator==(const StageStockItem&) const = default;
};

// One row of a products table. A sales row fills the sale cells, a purchase row the purchase
// cells; cell i belongs to column i.
struct ProductWithStats {
    product_info product;
    QList<StageStockItem> saleCells;
    QList<StageStockItem> purchaseCells;

    bool operator==(const ProductWithStats&) const = default;
    const QList<StageStockItem>& cells() const { return saleCells.isEmpty() ? purchaseCells : saleCells; }
};

// The company's departments of one kind, in its order, and the products with their stock there.
struct ProductsTable {
    QList<StageEntry> columns;
    QList<ProductWithStats> rows;

    bool operator==(const ProductsTable&) const = default;
};

// What a tap on a tile leads to: a message for the user when `message` is set, else the list of
// the product's batches with pieces at the tile's stage.
struct TileOpening {
    QString message;
    QList<DashboardBatchItemByStage> batches;
};

// A count of pieces as the dashboard writes it: rounded to a whole number, halves away from zero.
inline QString wholeNumberText(double x)
{
    return QString::number(std::round(x) + 0.0, 'f', 0);
}
