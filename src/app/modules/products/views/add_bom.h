#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class AddProductController;
class PickListDialog;
class QTableWidget;
class QToolButton;

// The "Bill of Materials" card of a sale product: the components with their quantity per
// produced unit and unit, a search to add or remove components, and a nested editor for a
// new purchase material.
class AddBom : public QWidget {
    Q_OBJECT
public:
    explicit AddBom(std::shared_ptr<AddProductController> controller, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QToolButton* addButton() const { return m_add; }
    PickListDialog* addPurchaseProductDialog();
    // Opens the nested editor; the saved purchase material is added as a component.
    QCoro::Task<void> addNewProduct(QWidget* over);

Q_SIGNALS:
    void searchShown(PickListDialog* dialog);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    // The table is a fifth of the application window's height, also after the window is resized.
    void fitTableToWindow();

    std::shared_ptr<AddProductController> m_controller;
    QToolButton* m_add;
    QTableWidget* m_table;
    QPointer<QWidget> m_window;
};
