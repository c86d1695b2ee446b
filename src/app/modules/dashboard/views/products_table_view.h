#pragma once

#include "app/modules/dashboard/controllers/dashboard_records.h"

#include <QTableWidget>

// One of the dashboard's two tables: "Name" and a column per department, each cell a figure
// with a smaller second line. Every header sorts; a row opens its product.
class ProductsTableView : public QTableWidget {
    Q_OBJECT
public:
    // Item data of the second line of a cell, and of a row's product id (on its first cell).
    static constexpr int secondLineRole = Qt::UserRole + 1;
    static constexpr int productIdRole = Qt::UserRole + 2;

    ProductsTableView(ProductType type, QWidget* parent = nullptr);

    void display(const ProductsTable& table, bool sorted, int sortColumn, bool ascending);
    // The two lines of a cell, as shown.
    QString cellText(int row, int column) const;
    QString cellSecondLine(int row, int column) const;

Q_SIGNALS:
    void headerTapped(int column);
    void productTapped(const QString& productId);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void shareWidth();

    ProductType m_type;
    int m_minimumWidth;
};
