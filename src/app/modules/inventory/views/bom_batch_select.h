#pragma once

#include "app/modules/inventory/controllers/bom_batch_choice.h"

#include <QPushButton>

#include <functional>

class QDialog;
class QHBoxLayout;
class QScrollArea;

// The cell that shows the batches chosen for one bill-of-material line, one chip per batch (or
// "Select Batch"), and opens the "Select Batch" dialog where batches are ticked.
class BomBatchSelect : public QPushButton {
    Q_OBJECT
public:
    using OnChange = std::function<void(const QList<BomBatchItem>&)>;

    BomBatchSelect(QList<BomBatchItem> available, OnChange onChange, QList<BomBatchItem> chosen, QDateTime documentDate,
                   double required, QWidget* parent = nullptr);

    const BomBatchChoice& choice() const { return m_choice; }
    // The batch numbers on the chips, in the order they were ticked.
    QStringList chipTexts() const;
    void setRequired(double required) { m_choice.setRequired(required); }
    void setDocumentDate(const QDateTime& date) { m_choice.setDocumentDate(date); }
    // Opens the dialog; it closes with "Done" (or Escape) and the choice stands as ticked.
    QDialog* openSelectBatchDialog();

Q_SIGNALS:
    void dialogShown(QDialog* dialog);

private:
    void showChosen();

    BomBatchChoice m_choice;
    OnChange m_onChange;
    QScrollArea* m_chipArea;
    QHBoxLayout* m_chipRow;
};
