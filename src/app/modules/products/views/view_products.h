#pragma once

#include "app/database/schema/product_info.h"
#include "app/domain/constants.h"
#include "platform/widgets/row_table_model.h"

#include <QWidget>

#include <memory>

class ProductThumbnails;
class ViewProductController;
class RegisterBar;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
namespace nav {
class RowTableView;
}

// The product register ("Products"): the sale products or the purchase materials, searched by
// name, code or description and sorted by name or code. A row opens the product's details.
class ViewProducts : public QWidget {
    Q_OBJECT
public:
    // What the list area shows.
    enum class Body { loading, empty, table };

    explicit ViewProducts(QWidget* parent = nullptr);

    std::shared_ptr<ViewProductController> controller() const { return m_controller; }
    nav::RowTableView* table() const { return m_table; }
    QLineEdit* searchField() const;
    QPushButton* addButton() const;
    // The segments "Purchase" and "Sales".
    QPushButton* segment(ProductType type) const;
    Body body() const;
    ProductThumbnails* thumbnails() const { return m_thumbnails; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showType();
    void showRows();
    void showBody();

    std::shared_ptr<ViewProductController> m_controller;
    RegisterBar* m_bar;
    QStackedWidget* m_body;
    ProductThumbnails* m_thumbnails;
    nav::RowTableModel<product_info>* m_rows;
    nav::RowTableView* m_table;
};
