#pragma once

#include "app/utils/inventory_records/report_info.h"
#include "platform/widgets/row_table_model.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class ViewInventoryController;
namespace nav {
class RowTableView;
class TablePager;
} // namespace nav

// The page "Inventory View" of the route "/inventory": the stock documents, searched, narrowed
// by kind, sorted by a header tap and shown 20 rows a page; a row opens its details.
class InventoryView : public QWidget {
    Q_OBJECT
public:
    explicit InventoryView(QWidget* parent = nullptr);

    std::shared_ptr<ViewInventoryController> controller() const { return m_controller; }
    QLineEdit* searchField() const { return m_search; }
    QComboBox* kindFilter() const { return m_kind; }
    nav::RowTableView* table() const { return m_table; }
    nav::TablePager* pager() const { return m_pager; }
    // "No Inventories Found", shown when nothing was loaded.
    QLabel* emptyText() const { return m_empty; }
    // 0 while loading, 1 with nothing loaded, 2 with the table.
    int shownState() const;

private:
    void showState();
    void showRows();

    std::shared_ptr<ViewInventoryController> m_controller;
    QLineEdit* m_search;
    QComboBox* m_kind;
    QStackedWidget* m_body;
    QLabel* m_empty;
    nav::RowTableModel<ReportInfo>* m_rows;
    nav::RowTableView* m_table;
    nav::TablePager* m_pager;
};
