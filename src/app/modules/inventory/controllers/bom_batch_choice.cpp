/*
 * Keeps the batches ticked for one material requirement and derives the texts and the
 * met-or-missing answer from them. toggle() is what changes the choice after construction, and it
 * runs sum() again so that the total follows. A ticked batch counts with its whole quantity, so
 * the total may exceed the requirement.
 */
#include "bom_batch_choice.h"

#include "app/domain/extensions.h"

#include <algorithm>
#include <cmath>

BomBatchChoice::BomBatchChoice(QList<BomBatchItem> available, QList<BomBatchItem> chosen, QDateTime documentDate,
                               double required)
    : m_available(std::move(available)),
      m_chosen(std::move(chosen)),
      m_documentDate(std::move(documentDate)),
      m_required(required)
{
    sum();
}

void BomBatchChoice::sum()
{
    m_selected = 0.0;
    for (const BomBatchItem& batch : std::as_const(m_chosen))
        m_selected += batch.qty;
}

QList<BomBatchItem> BomBatchChoice::shown(const QString& term) const
{
    const QString wanted = term.trimmed();
    if (wanted.isEmpty())
        return m_available;
    QList<BomBatchItem> out;
    for (const BomBatchItem& batch : m_available) {
        if (batch.batchNo.contains(wanted, Qt::CaseInsensitive))
            out.append(batch);
    }
    return out;
}

bool BomBatchChoice::isChosen(const BomBatchItem& batch) const
{
    // Batches are matched by inventoryId alone, so a differing quantity or date does not make
    // another batch.
    return std::any_of(m_chosen.cbegin(), m_chosen.cend(),
                       [&](const BomBatchItem& b) { return b.inventoryId == batch.inventoryId; });
}

bool BomBatchChoice::isSelectable(const BomBatchItem& batch) const
{
    // The comparison is strict: a batch dated at exactly the document's moment is refused.
    return batch.date < m_documentDate;
}

bool BomBatchChoice::toggle(const BomBatchItem& batch)
{
    if (!isSelectable(batch))
        return false;
    const auto found = std::find_if(m_chosen.begin(), m_chosen.end(),
                                    [&](const BomBatchItem& b) { return b.inventoryId == batch.inventoryId; });
    if (found != m_chosen.end())
        m_chosen.erase(found);
    else
        m_chosen.append(batch);
    sum();
    return true;
}

QString BomBatchChoice::detailText(const BomBatchItem& batch)
{
    return QStringLiteral("Available Qty: ") + DoubleExtension::toShortestString(batch.qty)
        + QStringLiteral(" | Date: ") + batch.date.toString(QStringLiteral("dd-MM-yyyy"));
}

QString BomBatchChoice::requirementText() const
{
    return QStringLiteral("Requirement qty: ") + DoubleExtension::toDecimalPlacesString(m_required);
}

QString BomBatchChoice::selectedText() const
{
    return QStringLiteral("Selected qty: ") + DoubleExtension::toDecimalPlacesString(m_selected);
}

bool BomBatchChoice::isMet(double required, double selected)
{
    // 10 required and 4 selected leave 6, not met; 12 selected gives -2, met. NaN compares false
    // with everything, so it needs its own test to count as met.
    const double remaining = required - selected;
    return std::isnan(remaining) || remaining <= 0;
}

QString BomBatchChoice::getRemainingText(double required, double selected)
{
    if (isMet(required, selected))
        return QStringLiteral("Requirement met");
    return QStringLiteral("Remaining qty: ") + DoubleExtension::toShortestString(required - selected);
}
