#pragma once

#include "app/domain/constants.h"
#include "platform/state/observable.h"

#include <QWidget>

class QPushButton;

// The two segments "Sales" and "Purchase" bound to a product type; the chosen one is bold.
class TypeToggle : public QWidget {
    Q_OBJECT
public:
    // 30 high in a window wider than 600 pixels, else 45.
    TypeToggle(rx::Rx<ProductType>& type, bool wide, QWidget* parent = nullptr);

    QPushButton* segment(ProductType type) const;
    // Only the chosen segment is shown as chosen; a locked toggle refuses to change.
    void setLocked(bool locked);

private:
    QPushButton* m_sales;
    QPushButton* m_purchase;
};
