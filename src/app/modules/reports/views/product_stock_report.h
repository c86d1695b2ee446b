#pragma once

#include <QWidget>
#include <memory>

class ProductStockReportController;
class QPushButton;
class QStackedWidget;
namespace nav {
class RowTableView;
class RowTableModelBase;
} // namespace nav

// The page "Product Stock Register": every product of one type with its stock over a period.
class ProductStockReport : public QWidget {
    Q_OBJECT
public:
    explicit ProductStockReport(QWidget* parent = nullptr);
    std::shared_ptr<ProductStockReportController> controller() const { return m_controller; }
    nav::RowTableView* table() const { return m_table; }
    // "Columns", shown for sale products only.
    QPushButton* columnsButton() const { return m_columns; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRows();
    std::shared_ptr<ProductStockReportController> m_controller;
    nav::RowTableView* m_table;
    nav::RowTableModelBase* m_model;
    QStackedWidget* m_body;
    QPushButton* m_columns;
};
