#pragma once

#include "app/database/models/batch_specification_entry.h"
#include "app/database/queries/joined_rows.h"
#include "app/database/schema/specification_info.h"
#include "app/utils/label_print_config.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Everything one label shows, worked out without a screen; the label view only lays it out.
struct LabelContent {
    LabelPrintConfig config; // bounded
    QString companyName; // "Company Name" when no company is known
    QString code; // the piece code, encoded and printed
    QString time; // the time of printing in the configured pattern
    QString productName;
    QString productCode;
    int packageQty = 0;
    QList<std::pair<QString, QString>> productSpecs; // field, value
    QList<std::pair<QString, QString>> batchSpecs; // schema name, value as printed

    bool qrCode() const { return config.barcodeType != int(IBarcodeType::code128); }

    // One label of piece `pieceIndex` (from 0) of the batch, printed at `now`.
    static LabelContent make(const std::optional<QString>& companyName, const LabelPrintConfig& config,
                             const InventoryWithProductAndStatus& batch, int pieceIndex,
                             const QList<specification_info>& productSpecs,
                             const QList<BatchSpecificationEntry>& batchSpecs, const QDateTime& now);

    // A batch specification as printed: "0" is "No", "1" is "Yes", anything else as stored.
    static QString batchSpecText(const QString& value);
};
