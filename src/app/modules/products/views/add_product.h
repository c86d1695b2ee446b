#pragma once

#include "app/modules/products/controllers/add_product_controller.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AddBom;
class CategoryPicker;
class FormLineEdit;
class QCheckBox;
class QComboBox;
class QPushButton;
class QToolButton;
class TypeToggle;

// What the editor is opened with; see ProductEditor for the openers.
struct AddProductArgs {
    std::optional<QString> productId;
    std::optional<QString> copyProductId;
    std::optional<ProductType> type;
    // The registry tag of the controller: none for a page, 5 characters when nested.
    QString tag;
};

// The product editor: images, type and Enabled; code, name, description, package quantity,
// category and base unit; the specifications; the bill of material of a sale product; Save.
class AddProduct : public QWidget {
    Q_OBJECT
public:
    // The least width that shows the wide form (three fields side by side, the type switch beside
    // the images) whole, with the margins and the scroll bar around it; narrower takes the narrow
    // form, its fields one under the other.
    static constexpr int wideFormWidth = 700;

    explicit AddProduct(AddProductArgs args, QWidget* parent = nullptr);
    ~AddProduct() override;

    // "Add Product" for a new product and a copy, "Update Product" for an edit.
    QString title() const;
    std::shared_ptr<AddProductController> controller() const { return m_controller; }

    // Where a picked image comes from; by default the system's file dialog.
    void setImageChooser(AddProductController::ImageChooser chooser) { m_chooseImage = std::move(chooser); }
    // The add-specification dialog.
    QDialog* specificationDialog();

    FormLineEdit* codeField() const { return m_code; }
    FormLineEdit* nameField() const { return m_name; }
    FormLineEdit* descriptionField() const { return m_description; }
    FormLineEdit* packageField() const { return m_package; }
    CategoryPicker* categoryPicker() const { return m_category; }
    QComboBox* baseUnitBox() const { return m_baseUnit; }
    QWidget* specificationList() const { return m_specs; }
    QToolButton* addSpecificationButton() const { return m_addSpec; }
    QToolButton* addImageButton() const { return m_addImage; }
    QWidget* imageStrip() const { return m_images; }
    TypeToggle* typeToggle() const { return m_toggle; }
    QCheckBox* enabledSwitch() const { return m_enabled; }
    AddBom* bom() const { return m_bom; }
    QPushButton* saveButton() const { return m_save; }

Q_SIGNALS:
    // The save wrote everything; the opener closes the editor.
    void saved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* imageCard(bool wide);
    QWidget* mainForm(bool wide);
    QWidget* specificationCard();
    void rebuildImages();
    void rebuildSpecifications();
    void showTypeParts();

    AddProductArgs m_args;
    std::shared_ptr<AddProductController> m_controller;
    AddProductController::ImageChooser m_chooseImage;
    FormLineEdit* m_code = nullptr;
    FormLineEdit* m_name = nullptr;
    FormLineEdit* m_description = nullptr;
    FormLineEdit* m_package = nullptr;
    CategoryPicker* m_category = nullptr;
    QComboBox* m_baseUnit = nullptr;
    QWidget* m_specs = nullptr;
    QToolButton* m_addSpec = nullptr;
    QToolButton* m_addImage = nullptr;
    QWidget* m_images = nullptr;
    TypeToggle* m_toggle = nullptr;
    QCheckBox* m_enabled = nullptr;
    AddBom* m_bom = nullptr;
    QPushButton* m_save = nullptr;
    bool m_focused = false;
};
