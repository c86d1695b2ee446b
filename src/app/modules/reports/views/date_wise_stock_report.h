/*
 * Declares a page that owns a share of its controller and keeps plain pointers to the widgets it
 * fills. The controller holds the state, and the page redraws its table from it.
 */
#pragma once

#include "app/database/schema/product_info.h"

#include <QDateTime>
#include <QWidget>
#include <memory>
#include <optional>

class DateWiseStockReportController;
class QPushButton;
class ReportSelectProduct;
namespace nav {
class RowTableView;
class RowTableModelBase;
} // namespace nav

// The page "Date Stock Report": one product's stock day by day.
class DateWiseStockReport : public QWidget {
    Q_OBJECT
public:
    DateWiseStockReport(std::optional<product_info> product, QDateTime start, QDateTime end, QWidget* parent = nullptr);
    std::shared_ptr<DateWiseStockReportController> controller() const { return m_controller; }
    nav::RowTableView* table() const { return m_table; }
    ReportSelectProduct* productButton() const { return m_product; }
    // "Columns", shown for a sale product only.
    QPushButton* columnsButton() const { return m_columns; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRows();
    std::shared_ptr<DateWiseStockReportController> m_controller;
    nav::RowTableView* m_table;
    // Held as the base type so that this header needs no row type; showRows casts it back to the
    // string-list model made in the constructor.
    nav::RowTableModelBase* m_model;
    ReportSelectProduct* m_product;
    QPushButton* m_columns;
};
