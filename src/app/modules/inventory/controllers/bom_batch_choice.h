#pragma once

#include "app/utils/inventory_records/bom_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The material batches chosen for one bill-of-material line, as the batch cell and its "Select
// Batch" dialog show them: the order of ticking is the order of consumption, and the selected
// quantity is always the sum over the chosen batches. Quantities are in the component's default
// unit. No check of the amounts: the engine makes it when the document is prepared.
class BomBatchChoice {
public:
    BomBatchChoice(QList<BomBatchItem> available, QList<BomBatchItem> chosen, QDateTime documentDate, double required);

    const QList<BomBatchItem>& available() const { return m_available; }
    const QList<BomBatchItem>& chosen() const { return m_chosen; }
    double required() const { return m_required; }
    // The line's need changes with its piece count.
    void setRequired(double required) { m_required = required; }
    // The document's date may change after the cell was made; which batches may feed it follows.
    void setDocumentDate(const QDateTime& date) { m_documentDate = date; }
    const QDateTime& documentDate() const { return m_documentDate; }
    double selectedQuantity() const { return m_selected; }

    // The available batches whose number contains the trimmed term, letter case ignored.
    QList<BomBatchItem> shown(const QString& term) const;
    bool isChosen(const BomBatchItem& batch) const;
    // Only a batch brought in before the document's moment can feed it.
    bool isSelectable(const BomBatchItem& batch) const;
    // Ticks or unticks; false (and nothing changes) for a batch that is not selectable.
    bool toggle(const BomBatchItem& batch);

    // "Available Qty: 4.0 | Date: 01-03-2024"
    static QString detailText(const BomBatchItem& batch);
    QString requirementText() const;
    QString selectedText() const;
    // "Remaining qty: 6.0" while something is missing, else "Requirement met".
    static QString getRemainingText(double required, double selected);
    static bool isMet(double required, double selected);

private:
    QList<BomBatchItem> m_available;
    QList<BomBatchItem> m_chosen;
    QDateTime m_documentDate;
    double m_required;
    double m_selected = 0.0;
    void sum();
};
