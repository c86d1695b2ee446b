/*
 * Splits an area into equally wide outlined boxes with one centred text in each, and works out the
 * width such a row needs.
 */
#include "box_row.h"

#include <QFontMetrics>
#include <QPainter>

namespace nav {

namespace BoxRow {

void paint(QPainter& painter, const QRect& area, const QStringList& texts)
{
    if (texts.isEmpty())
        return;
    constexpr int gap = 3;
    const int count = int(texts.size());
    // The gaps go before, between and after the boxes: 3 texts in 100 pixels give (100 - 12) / 3 =
    // 29, and the odd pixel stays at the right.
    const int width = (area.width() - gap * (count + 1)) / count;
    painter.save();
    const QColor line = painter.pen().color();
    for (int i = 0; i < count; ++i) {
        const QRect box(area.left() + gap + i * (width + gap), area.top() + gap, width, area.height() - 2 * gap);
        QColor border = line;
        border.setAlphaF(0.35);
        painter.setPen(border);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(line);
        painter.drawText(box, Qt::AlignCenter, texts.at(i));
    }
    painter.restore();
}

int minimumWidth(const QFontMetrics& metrics, const QStringList& texts)
{
    int widest = 0;
    for (const QString& text : texts)
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, metrics.horizontalAdvance(line));
    // The 16 covers the gaps too: one box painted at this width is 10 pixels wider than its text.
    return int(texts.size()) * (widest + 16);
}

} // namespace BoxRow

} // namespace nav
