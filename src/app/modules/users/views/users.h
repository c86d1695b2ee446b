#pragma once

#include "app/utils/account/user_info.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/row_table_view.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;
class UsersController;

// The page of "/users": the company's users with their edit and delete actions.
class Users : public QWidget {
    Q_OBJECT
public:
    explicit Users(QWidget* parent = nullptr);

    nav::RowTableView* table() const { return m_table; }
    QPushButton* createButton() const { return m_create; }
    QString bodyText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _usersTable();
    void showState();
    // Stretched across a wide page; at 600 or narrower as wide as their contents, scrolling.
    void fitColumns();

    std::shared_ptr<UsersController> m_controller;
    QStackedLayout* m_states;
    QLabel* m_failed;
    nav::RowTableModel<UserInfo>* m_rows;
    nav::RowTableView* m_table;
    QPushButton* m_create;
};
