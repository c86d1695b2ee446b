#pragma once

#include "app/connection/user_access.h"

#include <QString>

#include <functional>

// One drawer entry: its text, icon (a glyph), action, the right without which it is hidden and
// the route whose page it belongs to (a group starts expanded on that route).
struct DrawerItem {
    QString title;
    QString icon;
    std::function<void()> onTap;
    AccessLevel accessLevel = AccessLevel::read;
    ModuleKey moduleKey = ModuleKey::dashboard;
    QString route;
};
