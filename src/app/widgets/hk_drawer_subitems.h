#pragma once

#include "app/widgets/drawer_item.h"

#include <QPushButton>

// One entry of a drawer group; takes no space unless the user has its right.
class HKDrawerSubItems : public QPushButton {
    Q_OBJECT
public:
    explicit HKDrawerSubItems(const DrawerItem& item, QWidget* parent = nullptr);
    bool allowed() const { return m_allowed; }

private:
    bool m_allowed;
};
