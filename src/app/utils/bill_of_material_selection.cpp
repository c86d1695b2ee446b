/*
 * Keeps the material batches chosen for each line and decides whether the dialog may close. load
 * fetches the lines for a product and date, setSelection records a choice, and save or cancel
 * closes. save and result judge a line by its batch numbers alone, so cancel only has to empty
 * those.
 */
#include "bill_of_material_selection.h"

#include "app/utils/document_manager.h"
#include "app/utils/document_messages.h"
#include "app/domain/extensions.h"
#include "app/domain/unit_of_measures.h"

BillOfMaterialSelection::BillOfMaterialSelection(product_info product, QDateTime date, double pieces,
                                                 QList<BillOfMaterialItemForUI> lines)
    : m_product(std::move(product)), m_date(std::move(date)), m_pieces(pieces), m_lines(std::move(lines))
{
}

QCoro::Task<BillOfMaterialSelection> BillOfMaterialSelection::load(product_info product, QDateTime date, double pieces)
{
    const QList<BillOfMaterialItem> items = co_await DocumentManager().getBoMItemList(product.id, date);
    QList<BillOfMaterialItemForUI> lines;
    for (const BillOfMaterialItem& item : items)
        lines.append(BillOfMaterialItemForUI{item, {}, {}});
    // The product and date are moved only now, because the query above still needed them.
    co_return BillOfMaterialSelection(std::move(product), std::move(date), pieces, std::move(lines));
}

QString BillOfMaterialSelection::productNameText() const
{
    return QStringLiteral("Product Name: ") + m_product.name;
}

QString BillOfMaterialSelection::productCodeText() const
{
    return QStringLiteral("Product Code: ") + m_product.code;
}

QString BillOfMaterialSelection::packageQtyText() const
{
    return QStringLiteral("Package Qty: ") + QString::number(m_product.pkgMultiplier);
}

double BillOfMaterialSelection::required(qsizetype line) const
{
    // With 1.5 per piece and 2 pieces this gives 3.0, in the line's own unit. The index must lie
    // within the lines.
    return m_lines.at(line).qty * m_pieces;
}

QString BillOfMaterialSelection::requiredQtyText(qsizetype line) const
{
    const BillOfMaterialItemForUI& item = m_lines.at(line);
    return DoubleExtension::toShortestString(DoubleExtension::toDecimalPlaces(required(line))) + QLatin1Char(' ')
        + UnitConverter().getUnitName(item.category, item.unit);
}

double BillOfMaterialSelection::requiredInDefaultUnit(qsizetype line) const
{
    const BillOfMaterialItemForUI& item = m_lines.at(line);
    // Converts the unrounded amount; rounding to two decimals is confined to the displayed text.
    return UnitConverter().convertToDefaultUnit(item.category, item.unit, required(line));
}

void BillOfMaterialSelection::setSelection(qsizetype line, const QList<BomBatchItem>& chosen)
{
    BillOfMaterialItemForUI& item = m_lines[line];
    item.selectedBatches = chosen;
    // Clearing first makes a new choice replace the old one, and keeps the numbers in step with
    // the batches stored above.
    item.selectedBatchNos.clear();
    for (const BomBatchItem& batch : chosen)
        item.selectedBatchNos.append(batch.batchNo);
}

void BillOfMaterialSelection::cancel()
{
    for (BillOfMaterialItemForUI& item : m_lines)
        item.selectedBatchNos.clear();
    m_closed = true;
}

std::optional<QString> BillOfMaterialSelection::save()
{
    for (const BillOfMaterialItemForUI& item : std::as_const(m_lines)) {
        // The first line without a batch ends the check, so the message names one line at a time
        // and m_closed stays as it was.
        if (item.selectedBatchNos.isEmpty())
            return DocumentMessages::selectBatchForLine(item.name);
    }
    m_closed = true;
    return std::nullopt;
}

std::optional<QList<BillOfMaterialItemForUI>> BillOfMaterialSelection::result() const
{
    // Tests the lines rather than m_closed. With no lines at all nothing is missing, and the
    // result is an empty list.
    for (const BillOfMaterialItemForUI& item : m_lines) {
        if (item.selectedBatchNos.isEmpty())
            return std::nullopt;
    }
    return m_lines;
}
