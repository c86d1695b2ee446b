#pragma once

#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/dashboard_records.h"
#include "app/domain/inventory_stage_manager.h"

#include <QDate>
#include <QList>

// The figures of the stock reports. Purchase materials are counted in measure (the default unit
// of their unit category), sale products in pieces entering stages and in finished-goods stock.

// One reported day of a purchase material; each figure rounded to two decimals.
struct StageReportPurchaseStockItem {
    QDate date;
    double opening = 0.0;
    double inwards = 0.0;
    double outwards = 0.0;
    double closing = 0.0;
    bool operator==(const StageReportPurchaseStockItem&) const = default;
};

// One reported day of a sale product: finished-goods stock before and after, and per chosen
// column the pieces that entered its stage that day.
struct StageReportSaleStockItem {
    QDate date;
    int opening = 0;
    QList<StageStockItem> stageItems;
    int closing = 0;
    bool operator==(const StageReportSaleStockItem&) const = default;
};

// A purchase material over the period; inwards and outwards are sums of unrounded days.
struct ReportPurchaseTotal {
    double opening = 0.0;
    double inwards = 0.0;
    double outwards = 0.0;
    double closing = 0.0;
    bool operator==(const ReportPurchaseTotal&) const = default;
};

// A sale product over the period: the pieces that entered each stage, columns first.
struct ReportSaleStockTotal {
    int opening = 0;
    QList<StageStockItem> stageItems;
    int closing = 0;
    bool operator==(const ReportSaleStockTotal&) const = default;
};

// One stage of a sale product in the register: its stock when the period opens and closes, and
// the pieces that entered it.
struct StageReportTotal {
    Stages stage = Stages::none;
    double openingAtStage = 0.0;
    double closingAtStage = 0.0;
    double movedIn = 0.0;
    bool operator==(const StageReportTotal&) const = default;
};

// One row of the product stock register.
struct ReportProductTotal {
    product_info product;
    ReportPurchaseTotal purchaseTotal; // zeros for a sale product
    QList<StageReportTotal> stageTotals; // empty for a purchase material
    double opening = 0.0; // a sale product's finished-goods stock
    double closing = 0.0;
    bool operator==(const ReportProductTotal&) const = default;

    // The first total of the stage; zeros when the stage saw nothing.
    StageReportTotal stageTotal(Stages stage) const;
};

// One product's report over the period; the fields of the other product type stay empty.
struct ProductStockFigures {
    ReportPurchaseTotal purchaseTotal;
    ReportSaleStockTotal saleStockTotal;
    QList<StageReportPurchaseStockItem> stockPurchaseItems;
    QList<StageReportSaleStockItem> stockSaleItems;
    // The stock per stage when the period opens and when it closes.
    QMap<Stages, double> openingStats;
    QMap<Stages, double> closingStats;
    bool operator==(const ProductStockFigures&) const = default;
};
