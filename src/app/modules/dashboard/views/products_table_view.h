#pragma once

#include "app/utils/inventory_records/dashboard_records.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/row_table_view.h"

// One of the dashboard's two tables: "Name" and a column per department, each cell a figure
// with a smaller second line. Every header sorts (the controller keeps the order); a row, clicked
// or entered, opens its product (rowActivated with the product's id).
class ProductsTableView : public nav::RowTableView {
    Q_OBJECT
public:
    explicit ProductsTableView(ProductType type, QWidget* parent = nullptr);

    void display(const ProductsTable& table, bool sorted, int sortColumn, bool ascending);
    int columnCount() const { return m_model.columnCount(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<nav::TableColumn<ProductWithStats>> columnsFor(const QList<StageEntry>& departments) const;
    void shareWidth();

    ProductType m_type;
    int m_minimumWidth;
    nav::RowTableModel<ProductWithStats> m_model;
};
