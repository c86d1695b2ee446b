/*
 * Turns the batch, product and specification rows handed in into the texts of one label, with the
 * print time passed in rather than read here.
 */
#include "label_content.h"

#include "app/domain/inventory_records/piece_code.h"

#include <QLocale>

QString LabelContent::batchSpecText(const QString& value)
{
    // The whole text must match, so "10" or "1.0" prints unchanged.
    if (value == u"0")
        return QStringLiteral("No");
    if (value == u"1")
        return QStringLiteral("Yes");
    return value;
}

LabelContent LabelContent::make(const std::optional<QString>& companyName, const LabelPrintConfig& config,
                                const InventoryWithProductAndStatus& batch, int pieceIndex,
                                const QList<specification_info>& productSpecs,
                                const QList<BatchSpecificationEntry>& batchSpecs, const QDateTime& now)
{
    LabelContent content;
    content.config = config.bounded();
    content.companyName = companyName.value_or(QStringLiteral("Company Name"));
    // Piece numbers start at 1: index 0 gets the code of piece 1.
    content.code = pieceCode(batch.inventory.batchNo, pieceIndex + 1);
    // The fixed locale keeps month and day names English whatever the system language.
    content.time = QLocale(QLocale::English, QLocale::UnitedStates).toString(now, config.timeformat);
    content.productName = batch.product.name;
    content.productCode = batch.product.code;
    content.packageQty = batch.product.pkgMultiplier;
    // Product values are copied as stored; only batch values pass through batchSpecText.
    for (const specification_info& spec : productSpecs)
        content.productSpecs.append({spec.field, spec.value});
    for (const BatchSpecificationEntry& entry : batchSpecs)
        content.batchSpecs.append({entry.schema.name, batchSpecText(entry.specification.value)});
    return content;
}
