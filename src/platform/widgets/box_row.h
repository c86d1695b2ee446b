#pragma once

#include <QRect>
#include <QStringList>

class QFontMetrics;
class QPainter;

namespace nav {

// Figures drawn as equal boxes side by side, each text centred in its box (a "\n" breaks it
// onto a second line); the cell of a table and its header's second row draw them alike.
namespace BoxRow {

void paint(QPainter& painter, const QRect& area, const QStringList& texts);
// The width at which every text shows whole: each box as wide as the widest line of any text,
// with room around it.
int minimumWidth(const QFontMetrics& metrics, const QStringList& texts);

} // namespace BoxRow

} // namespace nav
