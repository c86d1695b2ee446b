#pragma once

#include <QWidget>

#include <memory>

class AddProductController;
class PickListDialog;
class QLineEdit;

// The editor's category field: read-only, it opens "Select Category" listing the categories of
// the product's type, where one is picked or a new one is made.
class CategoryPicker : public QWidget {
    Q_OBJECT
public:
    explicit CategoryPicker(std::shared_ptr<AddProductController> controller, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    PickListDialog* openSelectCategoryDialog();

Q_SIGNALS:
    void pickerShown(PickListDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void moveFocusOn();

    std::shared_ptr<AddProductController> m_controller;
    QLineEdit* m_field;
};
