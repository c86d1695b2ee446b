#pragma once

#include "app/utils/inventory_records/stock_update_records.h"
#include "platform/state/observable.h"

#include <QToolButton>

#include <functional>

// The "+" at the end of the Dispatch screen's scanner field: picks pieces without a scanner,
// by product and batch, and hands each as a piece code to the screen's scanner routine.
class ManualProductEntry : public QToolButton {
    Q_OBJECT
public:
    ManualProductEntry(const rx::RxList<StockActionRowData>& rows, std::function<void(const QString&)> onCode,
                       QWidget* parent = nullptr);

    // Prepares the lists afresh and shows the dialog; ends when the dialog closes.
    void openSelectProductDialog();

private:
    const rx::RxList<StockActionRowData>& m_rows;
    std::function<void(const QString&)> m_onCode;
};
