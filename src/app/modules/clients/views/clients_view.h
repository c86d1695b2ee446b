#pragma once

#include "app/database/schema/client_info.h"
#include "app/domain/constants.h"
#include "platform/widgets/row_table_model.h"

#include <QWidget>

#include <memory>

class ClientsController;
class RegisterBar;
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
    QLineEdit* searchField() const;
    QPushButton* addButton() const;
    // The segments "Customer" and "Supplier".
    QPushButton* segment(ClientType type) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showType();
    void showRows();
    void showRights();
    void addRowActions();

    std::shared_ptr<ClientsController> m_controller;
    RegisterBar* m_bar;
    QStackedWidget* m_body;
    nav::RowTableModel<client_info>* m_rows;
    nav::RowTableView* m_table;
};
