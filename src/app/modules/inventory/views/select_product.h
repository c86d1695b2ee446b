#pragma once

#include <QCoroTask>
#include <QPushButton>

#include <memory>

class AddDocController;
class PickListDialog;

// The "Select Product" button of the add-document screen and its picker, which adds and removes
// the document's lines and can add a missing product through a nested product editor.
class SelectProroduct : public QPushButton {
    Q_OBJECT
public:
    explicit SelectProroduct(std::shared_ptr<AddDocController> controller, QWidget* parent = nullptr);

    PickListDialog* selectProductDialog();
    // Opens the product editor nested; a product it saved gets a line and closes the picker.
    QCoro::Task<void> addNewProduct(PickListDialog* picker);

Q_SIGNALS:
    void pickerShown(PickListDialog* picker);

private:
    std::shared_ptr<AddDocController> m_controller;
};
