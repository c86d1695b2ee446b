/*
 * Declares three report pages with a common shape: a shared controller, a table and a model that
 * showRows fills from that controller. Building a page creates its controller and draws its
 * current state, and showing the page later calls the controller's ready(). The accessors hand out
 * the controller and table for use from outside.
 */
#pragma once

#include "app/database/schema/product_info.h"
#include "app/domain/constants.h"

#include <QDateTime>
#include <QWidget>
#include <memory>
#include <optional>

// A forward declaration is enough to hold a shared_ptr, but code that calls into a controller must
// include its header.
class DateWiseStockReportController;
class ProductStockReportController;
class ReportController;
class QStackedWidget;
namespace nav {
class RowTableView;
class RowTableModelBase;
}

// The page "Product Stock Register": every product of one type with its stock over a period.
class ProductStockReport : public QWidget {
    Q_OBJECT
public:
    explicit ProductStockReport(QWidget* parent = nullptr);
    std::shared_ptr<ProductStockReportController> controller() const { return m_controller; }
    // Belongs to the page's widget tree, so callers must not delete it.
    nav::RowTableView* table() const { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRows();
    std::shared_ptr<ProductStockReportController> m_controller;
    nav::RowTableView* m_table;
    // Kept as the base class because the row type differs per page. showRows casts back to the
    // type made in the constructor, so the two must change together.
    nav::RowTableModelBase* m_model;
    QStackedWidget* m_body;
};

// The page "Date Stock Report": one product's stock day by day.
class DateWiseStockReport : public QWidget {
    Q_OBJECT
public:
    DateWiseStockReport(std::optional<product_info> product, QDateTime start, QDateTime end, QWidget* parent = nullptr);
    std::shared_ptr<DateWiseStockReportController> controller() const { return m_controller; }
    nav::RowTableView* table() const { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRows();
    std::shared_ptr<DateWiseStockReportController> m_controller;
    nav::RowTableView* m_table;
    nav::RowTableModelBase* m_model;
};

// The challan register page, "Purchase Report" (inward) or "Sales Report" (outward).
class ReportView : public QWidget {
    Q_OBJECT
public:
    explicit ReportView(DocTypes docType, QWidget* parent = nullptr);
    std::shared_ptr<ReportController> controller() const { return m_controller; }
    nav::RowTableView* table() const { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showRows();
    std::shared_ptr<ReportController> m_controller;
    nav::RowTableView* m_table;
    nav::RowTableModelBase* m_model;
    QStackedWidget* m_body;
};
