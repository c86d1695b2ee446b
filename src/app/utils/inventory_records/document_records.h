#pragma once

#include "app/database/schema/batch_specification_info.h"
#include "app/database/schema/inventory_doc_info.h"
#include "app/database/schema/inventory_info.h"
#include "app/database/schema/inventory_status_info.h"
#include "app/domain/constants.h"
#include "app/utils/inventory_records/bom_records.h"
#include "app/database/models/inventory_entry_item.h"
#include "platform/state/number_check.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The records a new document or a header edit is prepared from and into. Plain values, made per
// operation and handed over whole.

// One product line of the add-document form.
struct DocProduct {
    // The measure of one piece, in the line's unit: the form's field and the engine both hold to it.
    static inline const rx::NumberRule measureRule{
        0.0, 1e9, true, false, QStringLiteral("Please enter a number greater than 0 and at most 1000000000")};

    QString id; // of the batch row to create, made when the line is added
    QString productCode;
    QString productName;
    QString pkgMultiplier; // the product's package multiplier, as text
    ProductType productType = ProductType::purchase;
    QString qty = QStringLiteral("1"); // the quantity field's text
    int count = 1; // the piece count the form shows
    QString measure = QStringLiteral("1"); // the measure field's text, in `unit`
    QString productId;
    QString batchNo;
    QList<batch_specification_info> batchSpecifications;
    int baseUnit = 0; // the product's UnitCategory index
    int unit = 0; // a unit index within the base unit's category
    QList<BillOfMaterialItemForUI> billOfMaterials;

    bool operator==(const DocProduct&) const = default;
};

// The header and lines of a document to prepare.
struct DocumentData {
    QDateTime date;
    DocTypes type = DocTypes::inward;
    QString dcNo;
    QString invoiceNo;
    QString poNo;
    QList<DocProduct> products;
    QString note;
    std::optional<QString> clientId;
    std::optional<QString> vehicleNo;

    bool operator==(const DocumentData&) const = default;
};

// The result of preparing a new document.
struct DocumentResponse {
    bool success = false;
    QString message;
    QList<InventoryEntryItem> items;
    std::optional<inventory_doc_info> doc; // none when the checks refused before it was built

    bool operator==(const DocumentResponse&) const = default;
};

// The result of preparing a header edit.
struct UpdateDocumentResponse {
    bool success = false;
    QString message;
    std::optional<inventory_doc_info> doc;
    QList<inventory_status_info> statuses;

    bool operator==(const UpdateDocumentResponse&) const = default;
};
