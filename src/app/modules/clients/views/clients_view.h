#pragma once

#include "app/database/schema/client_info.h"
#include "app/utils/constants.h"
#include "platform/widgets/row_table_model.h"

#include <QWidget>

#include <memory>

class ClientsController;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QStackedWidget;
namespace nav {
class RowTableView;
}

// The clients register ("Supliers/Customers"): the customers or the suppliers, searched by
// name, phone or e-mail. Each page has a controller of its own, so two can be open at once.
class ClientsView : public QWidget {
    Q_OBJECT
public:
    explicit ClientsView(ClientType type, QWidget* parent = nullptr);

    std::shared_ptr<ClientsController> controller() const { return m_controller; }
    nav::RowTableView* table() const { return m_table; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* addButton() const { return m_add; }
    // The segments "Customer" and "Supplier".
    QPushButton* segment(ClientType type) const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showType();
    void showRows();
    void showRights();
    void addRowActions();

    std::shared_ptr<ClientsController> m_controller;
    QLineEdit* m_search;
    QButtonGroup* m_segments;
    QPushButton* m_add;
    QStackedWidget* m_body;
    nav::RowTableModel<client_info>* m_rows;
    nav::RowTableView* m_table;
};
