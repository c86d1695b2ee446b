#pragma once

#include "app/database/models/bill_of_material_db_item.h"
#include "app/database/schema/client_info.h"
#include "app/database/schema/inventory_doc_info.h"
#include "app/database/schema/inventory_info.h"
#include "app/database/schema/product_info.h"

#include <QList>
#include <QString>
#include <optional>

// One product line of a document as the screens show it: one batch.
struct ReportProductItem {
    product_info product;
    int pieces = 0; // every piece of the batch, or the pieces an outward or return document moved
    double unitValue = 0.0; // the first piece's measure in the line's unit
    int unit = 0; // the line's unit index
    inventory_info inventory;
    QList<BillOfMaterialDBItem> billOfMaterials; // what the batch's production consumed

    bool operator==(const ReportProductItem&) const = default;
};

// One document with its product lines.
struct ReportInfo {
    inventory_doc_info doc;
    std::optional<client_info> client;
    QString note;
    QList<ReportProductItem> items;

    bool operator==(const ReportInfo&) const = default;
};
