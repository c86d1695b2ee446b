/*
 * Draws a table cell in one of four forms, chosen by which of the model's roles return something:
 * boxes come first, then HTML, then a second line of detail, and otherwise Qt's own drawing. paint
 * and sizeHint test the roles in the same order, so a cell is measured for the form it is drawn
 * in. The three special forms have the style draw the cell without its text and put their content
 * on top. Painting HTML and finding a link under the mouse share layOut, so a hit is tested
 * against the lines as drawn.
 */
#include "row_cell_delegate.h"

#include "platform/widgets/box_row.h"
#include "platform/widgets/table_column.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

namespace nav {

namespace {

// Pixels kept free inside a cell's edge; the size hints add it once for each side.
constexpr int cellMargin = 4;

QFont smaller(const QFont& font)
{
    // A font sized in pixels has no point size and the other way round, so the unit in use decides
    // the branch. 12 px becomes 9 px and 10 pt becomes 8 pt; the floors keep the line readable, so
    // 9 px gives 8 and not 6.
    QFont small = font;
    if (font.pixelSize() > 0)
        small.setPixelSize(qMax(8, font.pixelSize() - 3));
    else
        small.setPointSizeF(qMax(7.0, font.pointSizeF() - 2));
    return small;
}

QString richTextOf(const QModelIndex& index)
{
    return index.data(TableRoles::richText).toString();
}

} // namespace

void RowCellDelegate::paintFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // Must follow initStyleOption, which fills in the display text; cleared earlier, the text
    // would come back and show beneath the cell's own content.
    plain.text.clear();
    QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
}

QPointF RowCellDelegate::layOut(QTextDocument& document, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    document.setDocumentMargin(0);
    document.setDefaultFont(option.font);
    // A link keeps its underline on a selected row but takes the selection's words colour:
    // the link colour cannot be read on the highlight.
    if (option.state & QStyle::State_Selected)
        document.setDefaultStyleSheet(QStringLiteral("a { color: %1; }")
                                          .arg(option.palette.color(QPalette::HighlightedText).name()));
    // The default style sheet applies only to HTML set after it, so the link colour has to be in
    // place by now.
    document.setHtml(richTextOf(index));
    const QRect area = option.rect.adjusted(cellMargin, cellMargin, -cellMargin, -cellMargin);
    // The width decides where lines wrap, so it is set before the height is read.
    document.setTextWidth(area.width());
    const qreal height = document.size().height();
    // Centres the document vertically. In a cell 40 high the area is 32, and a document 20 high
    // starts 6 below the area's top. One taller than the area starts at its top, so that the first
    // lines are the ones seen.
    return QPointF(area.left(), area.top() + qMax<qreal>(0, (area.height() - height) / 2));
}

void RowCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStringList boxes = index.data(TableRoles::boxes).toStringList();
    if (!boxes.isEmpty()) {
        paintFrame(painter, option, index);
        painter->save();
        painter->setFont(option.font);
        painter->setPen(
            option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        BoxRow::paint(*painter, option.rect.adjusted(cellMargin, 0, -cellMargin, 0), boxes);
        painter->restore();
        return;
    }
    const QString html = richTextOf(index);
    if (html.isEmpty()) {
        const QString detail = index.data(TableRoles::detail).toString();
        if (detail.isEmpty())
            QStyledItemDelegate::paint(painter, option, index);
        else
            paintTwoLines(painter, option, index, detail);
        return;
    }
    paintFrame(painter, option, index);
    QTextDocument document;
    const QPointF origin = layOut(document, option, index);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    // The document draws text that has no colour of its own in the palette's Text colour, so a
    // selected row needs the highlight's colour put there.
    context.palette.setColor(QPalette::Text,
                             option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->save();
    painter->translate(origin);
    // The painter now counts from the document's origin, so the cell's rectangle is moved to
    // match: with the cell at (10, 20) and the origin at (14, 30), the clip starts at (-4, -10).
    // Without it, HTML too long for the cell would run over its neighbours.
    painter->setClipRect(QRectF(QPointF(0, 0), QSizeF(option.rect.size())).translated(option.rect.topLeft() - origin));
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

void RowCellDelegate::paintTwoLines(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                    const QString& detail) const
{
    paintFrame(painter, option, index);
    const QRect area = option.rect.adjusted(cellMargin + 2, cellMargin, -cellMargin - 2, -cellMargin);
    const QFont first = option.font;
    const QFont small = smaller(option.font);
    const int firstHeight = QFontMetrics(first).height();
    const int secondHeight = QFontMetrics(small).height();
    // Only the horizontal part of the column's alignment counts here; each line is centred
    // vertically in a strip of its own height.
    const Qt::Alignment horizontal =
        Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
    // Centres both lines as one block: heights of 16 and 12 in an area of 42 leave 7 above. When
    // they do not fit, the block starts at the area's top.
    int y = area.top() + qMax(0, (area.height() - firstHeight - secondHeight) / 2);
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(first);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(area.left(), y, area.width(), firstHeight), horizontal | Qt::AlignVCenter,
                      QFontMetrics(first).elidedText(text, Qt::ElideRight, area.width()));
    y += firstHeight;
    painter->setFont(small);
    painter->drawText(QRect(area.left(), y, area.width(), secondHeight), horizontal | Qt::AlignVCenter,
                      QFontMetrics(small).elidedText(detail, Qt::ElideRight, area.width()));
    painter->restore();
}

QSize RowCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (const QStringList boxes = index.data(TableRoles::boxes).toStringList(); !boxes.isEmpty()) {
        const QFontMetrics metrics(option.font);
        // The hint only grows here, so a cell never asks for less than Qt's own size.
        size.setWidth(qMax(size.width(), BoxRow::minimumWidth(metrics, boxes) + 2 * cellMargin));
        size.setHeight(qMax(size.height(), metrics.height() + 4 * cellMargin));
    } else if (!richTextOf(index).isEmpty()) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(option.font);
        document.setHtml(richTextOf(index));
        // With no text width set the document does not wrap at a column's edge, so this is its
        // natural size, and it replaces Qt's hint altogether.
        size = document.size().toSize() + QSize(2 * cellMargin, 2 * cellMargin);
    } else if (!index.data(TableRoles::detail).toString().isEmpty()) {
        // Room for both lines: 16 and 12 with two margins of 4 make 36. The width stays that of
        // Qt's hint, so a long detail does not widen the column and is elided when painted.
        size.setHeight(
            qMax(size.height(),
                 QFontMetrics(option.font).height() + QFontMetrics(smaller(option.font)).height() + 2 * cellMargin));
    }
    return size;
}

QString RowCellDelegate::linkAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const
{
    if (richTextOf(index).isEmpty() || !option.rect.contains(pos))
        return {};
    QTextDocument document;
    const QPointF origin = layOut(document, option, index);
    // Moves the point into the document's coordinates: (30, 25) with the origin at (14, 10) is
    // looked up at (16, 15). Away from a link anchorAt gives an empty string.
    return document.documentLayout()->anchorAt(QPointF(pos) - origin);
}

} // namespace nav
