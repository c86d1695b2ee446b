/*
 * Checks the entry's right once, while the button is built; without it the button is hidden and
 * held to zero height, so a later show gives it no room.
 */
#include "hk_drawer_subitems.h"

#include "app/widgets/drawer_icons.h"

HKDrawerSubItems::HKDrawerSubItems(const DrawerItem& item, QWidget* parent)
    : QPushButton(DrawerIcons::glyph(item.icon) + QStringLiteral("  ") + item.title, parent),
      m_allowed(PermissionsManager::checkModuleAccess(item.accessLevel, item.moduleKey))
{
    setObjectName(item.title);
    setProperty("drawerEntry", true);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setVisible(m_allowed);
    if (!m_allowed)
        setMaximumHeight(0);
    connect(this, &QPushButton::clicked, this, [onTap = item.onTap] {
        if (onTap)
            onTap();
    });
}
