#pragma once

#include "app/database/queries/joined_rows.h"
#include "platform/widgets/row_table_model.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class HkDialog;
class ViewProductController;
namespace nav {
class RowTableView;
}

// The product batch list: every recorded state of every live batch of the selected product,
// newest first, with its document's date and numbers. Bound to the shared register controller.
class ProductInventories : public QWidget {
    Q_OBJECT
public:
    explicit ProductInventories(std::shared_ptr<ViewProductController> controller, QWidget* parent = nullptr);

    nav::RowTableView* table() const { return m_table; }

    // Reads the product (gone: nothing happens), starts reading its batches and opens the
    // dialog "Product Inventories (<name>)" with this view and "Close". Completes once it is open.
    static QCoro::Task<HkDialog*> productInventoriesView(QString productId);

    // The quantity of one state: what the document's type counts, in the state's unit.
    static QString quantityText(const InventoryHistoryItem& item);

private:
    // The dialog over the details dialog, open.
    static HkDialog* show(const product_info& product);
    void showRows();

    std::shared_ptr<ViewProductController> m_controller;
    nav::RowTableModel<InventoryHistoryItem>* m_rows;
    nav::RowTableView* m_table;
};
