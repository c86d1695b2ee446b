#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedLayout;
class QTableWidget;
class UsersController;

// The page of "/users": the company's users with their edit and delete actions.
class Users : public QWidget {
    Q_OBJECT
public:
    explicit Users(QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QPushButton* createButton() const { return m_create; }
    QString bodyText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _usersTable();
    void showState();

    std::shared_ptr<UsersController> m_controller;
    QStackedLayout* m_states;
    QLabel* m_failed;
    QTableWidget* m_table;
    QPushButton* m_create;
};
