#include "hk_drawer_items.h"

#include "app/widgets/drawer_icons.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "platform/navigation/navigator.h"

#include <QHash>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What the user last did to each group, by title: every page builds its own drawer, and each
// would open the groups its route names, so that the groups moved from page to page.
QHash<QString, bool>& userChoices()
{
    static QHash<QString, bool> choices;
    return choices;
}

} // namespace

HKDrawerItems::HKDrawerItems(const QString& title, const QString& icon, const QList<DrawerItem>& items, QWidget* parent)
    : QWidget(parent),
      m_header(new QPushButton(this)),
      m_children(new QWidget(this)),
      m_childLayout(new QVBoxLayout(m_children))
{
    setObjectName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header->setText(DrawerIcons::glyph(icon) + QStringLiteral("  ") + title);
    m_header->setProperty("drawerGroup", true);
    m_header->setCheckable(true);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_header);
    m_childLayout->setContentsMargins(16, 0, 0, 0);
    m_childLayout->setSpacing(0);
    layout->addWidget(m_children);
    connect(m_header, &QPushButton::toggled, m_children, &QWidget::setVisible);
    // Only a press of the user's is remembered, not a group opened for its route.
    connect(m_header, &QPushButton::clicked, this, [title](bool expanded) { userChoices().insert(title, expanded); });
    setItems(items);
    if (const auto chosen = userChoices().constFind(title); chosen != userChoices().cend()) {
        setExpanded(*chosen);
        return;
    }
    const QString route = nav::Navigator::instance().currentRoute();
    bool onRoute = false;
    for (const DrawerItem& item : items)
        onRoute = onRoute || (!item.route.isEmpty() && item.route == route);
    setExpanded(onRoute);
}

void HKDrawerItems::forgetChoices()
{
    userChoices().clear();
}

void HKDrawerItems::setItems(const QList<DrawerItem>& items)
{
    while (QLayoutItem* old = m_childLayout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (const DrawerItem& item : items)
        m_childLayout->addWidget(new HKDrawerSubItems(item, m_children));
}

bool HKDrawerItems::isExpanded() const
{
    return m_header->isChecked();
}

void HKDrawerItems::setExpanded(bool expanded)
{
    m_header->setChecked(expanded);
    m_children->setVisible(expanded);
}
