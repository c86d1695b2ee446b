/*
 * Asks the model for each section's box texts and, as soon as one section has some, makes the
 * whole header taller by one row of boxes. Nothing is cached: sizing and painting both read the
 * model again through boxesOf and share boxFont and boxRowHeight, so the room reserved matches
 * what is drawn.
 */
#include "boxed_header_view.h"

#include "platform/widgets/box_row.h"
#include "platform/widgets/table_column.h"

#include <QPainter>

namespace nav {

BoxedHeaderView::BoxedHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
}

QStringList BoxedHeaderView::boxesOf(int logicalIndex) const
{
    return model() ? model()->headerData(logicalIndex, orientation(), TableRoles::boxes).toStringList() : QStringList();
}

bool BoxedHeaderView::hasBoxes() const
{
    for (int section = 0; model() && section < count(); ++section)
        if (!boxesOf(section).isEmpty())
            return true;
    return false;
}

QFont BoxedHeaderView::boxFont() const
{
    QFont small = font();
    small.setBold(true);
    // A font set in points reports a pixel size of -1, so the size is reduced in the unit the font
    // was set in: 13 pixels become 11, and 9 stop at 8.
    if (small.pixelSize() > 0)
        small.setPixelSize(qMax(8, small.pixelSize() - 2));
    else
        small.setPointSizeF(qMax(7.0, small.pointSizeF() - 1.5));
    return small;
}

int BoxedHeaderView::boxRowHeight() const
{
    // Each heading may take two lines ("Opening\nStock").
    return 2 * QFontMetrics(boxFont()).lineSpacing() + 10;
}

QSize BoxedHeaderView::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (hasBoxes())
        size.setHeight(size.height() + boxRowHeight());
    return size;
}

QSize BoxedHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    if (const QStringList boxes = boxesOf(logicalIndex); !boxes.isEmpty())
        size.setWidth(qMax(size.width(), BoxRow::minimumWidth(QFontMetrics(boxFont()), boxes)));
    return size;
}

void BoxedHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!hasBoxes()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QRect heading = rect.adjusted(0, 0, 0, -boxRowHeight());
    // QRect::bottom() is the last row inside the heading, so the boxes start one pixel below it.
    const QRect boxRow(rect.left(), heading.bottom() + 1, rect.width(), boxRowHeight());
    painter->save();
    QHeaderView::paintSection(painter, heading, logicalIndex);
    painter->restore();
    painter->save();
    painter->fillRect(boxRow, palette().button());
    QColor grid = palette().color(QPalette::Mid);
    painter->setPen(grid);
    painter->drawLine(boxRow.topRight(), boxRow.bottomRight());
    painter->drawLine(boxRow.bottomLeft(), boxRow.bottomRight());
    painter->setFont(boxFont());
    painter->setPen(palette().color(QPalette::ButtonText));
    // A section without boxes passes an empty list, which draws nothing and leaves only the
    // background and grid lines. The inset of 4 on each side comes out of the spare width in
    // BoxRow::minimumWidth: a single box still has 2 pixels more than its text.
    BoxRow::paint(*painter, boxRow.adjusted(4, 0, -4, 0), boxesOf(logicalIndex));
    painter->restore();
}

} // namespace nav
