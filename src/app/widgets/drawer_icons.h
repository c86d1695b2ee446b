#pragma once

#include <QString>

// A glyph for a Material icon name; the drawer draws its icons as text.
namespace DrawerIcons {
QString glyph(const QString& materialName);
}
