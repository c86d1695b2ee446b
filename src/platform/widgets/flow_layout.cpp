/*
 * Keeps a list of layout items and breaks it into lines that fit the width given. One routine,
 * arrange, does the breaking both for heightForWidth, which only measures, and for setGeometry,
 * which also moves the items, so the height reported and the placement agree. The layout owns its
 * items until takeAt hands them to the caller.
 */
#include "flow_layout.h"

#include <QWidget>

namespace nav {

FlowLayout::FlowLayout(QWidget* parent, int spacing, LineAlignment alignment)
    : QLayout(parent), m_gap(spacing), m_alignment(alignment)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    // An item is narrowed to the width it is given, down to its own minimum (a row of tiles
    // wraps): the widest of those minimums is the least this row can be.
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// The width that puts all shown items on one line: three of 50 with a gap of 8 ask for 166, plus
// margins. Empty items add neither width nor gap.
QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    return QSize(width + m_gap * qMax(0, shown - 1) + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    int i = 0;
    const auto visible = [](const QLayoutItem* item) { return !item->isEmpty(); };
    // An item wider than the area is narrowed to it, never below its minimum (and grows taller
    // when it wraps inside).
    const auto sizeOf = [&area](const QLayoutItem* item) {
        const QSize hint = item->sizeHint();
        // With a hint of 300 and a minimum of 120, an area of 200 gives 200, and an area of 80
        // gives 120, which sticks out.
        const int width = qMax(item->minimumSize().width(), qMin(hint.width(), qMax(1, area.width())));
        return QSize(width, item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height());
    };
    while (i < m_items.size()) {
        // One line: as many items as fit (at least one).
        QList<QLayoutItem*> line;
        int used = 0;
        int height = 0;
        for (; i < m_items.size(); ++i) {
            QLayoutItem* item = m_items.at(i);
            if (!visible(item))
                continue;
            const QSize hint = sizeOf(item);
            const int needed = line.isEmpty() ? hint.width() : used + m_gap + hint.width();
            // Leaving the loop here does not advance i, so this item opens the next line. The
            // first item of a line is taken even when too wide, otherwise the outer loop would
            // never get past it.
            if (!line.isEmpty() && needed > area.width())
                break;
            used = needed;
            height = qMax(height, hint.height());
            line.append(item);
        }
        // Happens when only empty items were left; there is no further line to place.
        if (line.isEmpty())
            break;
        int x = area.x();
        int gap = m_gap;
        if (m_alignment == LineAlignment::spread) {
            // The fixed gaps counted in `used` are given back before sharing. Two items of 50 in
            // 200 with a gap of 8: used is 108, free is 100, and each of the three spaces gets 33.
            // On a tight line the spaces can therefore be smaller than m_gap.
            const int free = qMax(0, area.width() - used + m_gap * int(line.size() - 1));
            gap = free / int(line.size() + 1);
            x += gap;
        } else if (m_alignment == LineAlignment::center) {
            x += qMax(0, (area.width() - used) / 2);
        }
        for (QLayoutItem* item : line) {
            const QSize hint = sizeOf(item);
            if (place)
                item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width() + gap;
        }
        y += height + m_gap;
    }
    const QMargins m = contentsMargins();
    // Each line added a gap below itself, so the last one is taken off: two lines of 30 with a gap
    // of 8 give 76 - 8 = 68. Without any line there is no gap to remove and only the margins
    // count.
    return y - area.y() - (y > area.y() ? m_gap : 0) + m.top() + m.bottom();
}

} // namespace nav
