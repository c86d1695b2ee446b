/*
 * Shows a product type as two checkable buttons and writes clicks back to it. The observable holds
 * the choice; a click or an outside change both end in the same routine, which derives both
 * buttons from the value. The observable is captured by reference, so it must outlive the widget.
 */
#include "type_toggle.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

TypeToggle::TypeToggle(rx::Rx<ProductType>& type, bool wide, QWidget* parent)
    : QWidget(parent),
      m_sales(new QPushButton(QStringLiteral("Sales"), this)),
      m_purchase(new QPushButton(QStringLiteral("Purchase"), this))
{
    setObjectName(QStringLiteral("TypeToggle"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(this);
    for (QPushButton* segment : {m_sales, m_purchase}) {
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setProperty("outlined", true);
        group->addButton(segment);
        row->addWidget(segment);
    }
    setFixedSize(250, wide ? 30 : 45);
    const auto show = [this, &type] {
        for (auto [segment, value] :
             {std::pair{m_sales, ProductType::sales}, std::pair{m_purchase, ProductType::purchase}}) {
            // The group is exclusive, so its checked button ignores setChecked(false). Going from
            // sales to purchase, the first pass leaves Sales checked and the second unchecks it by
            // checking Purchase.
            segment->setChecked(type() == value);
            QFont font = segment->font();
            font.setBold(type() == value);
            segment->setFont(font);
        }
    };
    type.listen(this, show);
    show();
    connect(m_sales, &QPushButton::clicked, this, [&type, show] {
        type.set(ProductType::sales);
        show();
    });
    connect(m_purchase, &QPushButton::clicked, this, [&type, show] {
        type.set(ProductType::purchase);
        show();
    });
}

QPushButton* TypeToggle::segment(ProductType type) const
{
    // Every value but sales gets the purchase button.
    return type == ProductType::sales ? m_sales : m_purchase;
}

void TypeToggle::setLocked(bool locked)
{
    m_sales->setEnabled(!locked);
    m_purchase->setEnabled(!locked);
}
