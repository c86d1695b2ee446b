#pragma once

#include "app/utils/inventory_records/dashboard_records.h"
#include "app/widgets/hk_dialog.h"

#include <optional>

class QPushButton;

// The batches of the chosen product with pieces at a tile's department, newest first. A batch
// opens the batch update screen for its pieces there, unless they have left or are used up.
class BatchListDialog : public HkDialog {
    Q_OBJECT
public:
    BatchListDialog(const std::optional<product_info>& product, const StageTile& tile,
                    const QList<DashboardBatchItemByStage>& batches, QWidget* parent = nullptr);

    // One entry per batch, in order.
    QList<QPushButton*> entries() const { return m_entries; }
    static QString entryTitle(const DashboardBatchItemByStage& batch, const StageTile& tile);

private:
    BatchListDialog(const std::optional<product_info>& product, const StageTile& tile,
                    const QList<DashboardBatchItemByStage>& batches, QWidget* parent, QWidget* body,
                    QPushButton* close);

    QList<QPushButton*> m_entries;
};
