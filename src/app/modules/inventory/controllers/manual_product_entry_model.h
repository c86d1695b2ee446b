#pragma once

#include "app/database/queries/dashboard_batch_item.h"
#include "app/database/schema/product_info.h"
#include "app/utils/inventory_records/stock_update_records.h"
#include "platform/state/bound_task.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

// One sale product of the list with its dispatchable stock.
struct ProductWithStockStatus {
    product_info product;
    int stock = 0; // pieces standing in a dispatchable stage

    bool operator==(const ProductWithStockStatus&) const = default;
};

// One opening of the "Select Product" / "Select Batch" dialog of the Dispatch screen: the sale
// products with the pieces that could be dispatched, a product's batches holding such pieces,
// and the pick of the next piece not yet listed, handed on as a piece code. Made per opening,
// so figures and lists are those of the moment it opened.
class ManualProductEntryModel {
public:
    using Pick = std::function<void(const QString& pieceCode)>;

    ManualProductEntryModel(const rx::RxList<StockActionRowData>& listed, Pick pick);

    // The switch, the dispatchable stages, the products and their figures, in this order.
    QCoro::Task<void> prepare();

    rx::Rx<bool> autoSelect{false};
    QList<Stages> dispatchableStages;
    rx::RxList<ProductWithStockStatus> products;
    // "" while the product list is shown.
    rx::Rx<QString> chosenProductId;
    rx::RxList<DashboardBatchItemByStage> batches;

    QList<ProductWithStockStatus> shownProducts(const QString& search) const;
    QList<DashboardBatchItemByStage> shownBatches(const QString& search) const;
    int dispatchableCount(const DashboardBatchItemByStage& batch) const
    {
        return batch.countStages(dispatchableStages);
    }

    void setAutoSelect(bool on);
    // Shows the product's batches, or (with the switch on) picks its next free piece. What the
    // store answers reaches the model only while it exists and no later tap or "back" came.
    void tapProduct(const ProductWithStockStatus& line);
    void tapBatch(const DashboardBatchItemByStage& batch);
    // The back arrow of the batch view.
    void back();

    static inline const QString productTitle = QStringLiteral("Select Product");
    static inline const QString batchTitle = QStringLiteral("Select Batch");

private:
    bool isListed(const QString& batchNo, int piece) const;
    // The first piece of the batch at a dispatchable stage that is not listed; 0 when none.
    int nextFreePiece(const DashboardBatchItemByStage& batch) const;
    void showMessage(const QString& message) const;

    const rx::RxList<StockActionRowData>& m_listed;
    Pick m_pick;
    rx::LatestLoad m_batchLoad;
};
