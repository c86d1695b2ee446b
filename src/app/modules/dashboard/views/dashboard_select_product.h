#pragma once

#include "app/database/schema/product_info.h"
#include "app/widgets/hk_dialog.h"

#include <QPushButton>

#include <functional>
#include <memory>

class DashboardController;
class QLineEdit;
class QListWidget;

// The dashboard's product picker: a button named after the chosen product that opens the
// "Select Product" dialog.
class DashboardSelectProduct : public QPushButton {
    Q_OBJECT
public:
    explicit DashboardSelectProduct(std::shared_ptr<DashboardController> controller, QWidget* parent = nullptr);

    // Loads the products, then shows the dialog (none when the load fails).
    void openPicker();

Q_SIGNALS:
    // The dialog is shown (for tests and the screenshot).
    void pickerShown(QDialog* dialog);

private:
    std::shared_ptr<DashboardController> m_controller;
};

// The list of products to choose from, filtered by the search text; Enter in the search takes
// the first product shown.
class ProductPickerDialog : public HkDialog {
    Q_OBJECT
public:
    ProductPickerDialog(QList<product_info> products, std::function<void(const product_info&)> onChosen,
                        QWidget* parent = nullptr);

    QLineEdit* search() const { return m_search; }
    QListWidget* list() const { return m_list; }
    // The products the list shows, in order.
    QList<product_info> shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProductPickerDialog(QList<product_info> products, std::function<void(const product_info&)> onChosen,
                        QWidget* parent, QWidget* body, QPushButton* close);
    void filter();
    void choose(int row);
    // The control after (or before) `from` in the focus order, leaving out what holds the box.
    QWidget* neighbour(QWidget* from, bool next) const;

    QList<product_info> m_products;
    QList<product_info> m_shown;
    std::function<void(const product_info&)> m_onChosen;
    QLineEdit* m_search;
    QListWidget* m_list;
};
