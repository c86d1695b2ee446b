#include "product_row_delegate.h"

#include "app/modules/products/views/product_thumbnails.h"
#include "platform/widgets/table_column.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int signSide = 13;
constexpr int infoSide = 20;
constexpr int outlineSide = 30;

// The background, selection and focus of the cell without its own text or icon.
void paintFrame(QPainter* painter, const QStyleOptionViewItem& option)
{
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, option.widget);
}

// A grey picture outline: a frame with a mountain and a sun.
void paintOutline(QPainter* painter, const QRect& area)
{
    const QRect box =
        QRect(0, 0, outlineSide, outlineSide).translated(area.center() - QPoint(outlineSide / 2, outlineSide / 2));
    painter->setPen(QPen(QColor(0x9e, 0x9e, 0x9e), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(box.adjusted(3, 3, -3, -3), 2, 2);
    // Screen y grows downwards, so a smaller y is higher. With the box at (0, 0) the line runs (6,
    // 21), (12, 17), (17, 21), (21, 16), (23, 21): two peaks on a common base, inside the frame
    // that spans 3 to 26.
    painter->drawPolyline(
        QPolygon({box.bottomLeft() + QPoint(6, -8), box.center() + QPoint(-2, 3), box.center() + QPoint(3, 7),
                  box.center() + QPoint(7, 2), box.bottomRight() + QPoint(-6, -8)}));
    painter->drawEllipse(QRect(box.left() + 17, box.top() + 8, 4, 4));
}

// A quarter circle, the still form of the busy sign.
void paintWaiting(QPainter* painter, const QRect& area)
{
    const QRect circle = QRect(0, 0, 18, 18).translated(area.center() - QPoint(9, 9));
    painter->setPen(QPen(QColor(0x21, 0x96, 0xf3), 2));
    painter->setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
    // starts at the top and sweeps 270 degrees, leaving the upper right quarter open.
    painter->drawArc(circle, 90 * 16, 270 * 16);
}

} // namespace

ProductRowDelegate::ProductRowDelegate(ProductThumbnails* thumbnails, QObject* parent)
    : QStyledItemDelegate(parent), m_thumbnails(thumbnails)
{
}

QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The row is never lower than `rowHeight`, but a larger hint from the base class is kept. The
    // first column gets a set width because the base class knows nothing of what is painted there
    // by hand.
    size.setHeight(qMax(size.height(), rowHeight));
    if (index.column() == 0)
        size.setWidth(leadWidth);
    return size;
}

void ProductRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() == 0)
        paintLead(painter, option, index);
    else if (index.column() == 1)
        paintName(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
}

void ProductRowDelegate::paintLead(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // Has to follow `initStyleOption`, which fills text and icon from the model again. Clearing
    // them leaves the style only the bare cell to draw.
    plain.text.clear();
    plain.icon = QIcon();
    plain.features &= ~QStyleOptionViewItem::HasDecoration;
    paintFrame(painter, plain);

    const QRect area = option.rect.adjusted(4, 0, -4, 0);
    // `x` moves right past each item: from the cell's left edge the sign starts at 4, the
    // information icon at 4 + 13 + 4 = 21 and the picture at 21 + 20 + 4 = 45. `leadWidth` has to
    // leave room for all three.
    int x = area.left();
    const int middle = area.center().y();
    painter->save();
    // A row without a decoration gives a null icon, which paints nothing but still keeps its
    // space, so the pictures stay aligned.
    const QIcon sign = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    sign.paint(painter, QRect(x, middle - signSide / 2, signSide, signSide));
    x += signSide + 4;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->standardIcon(QStyle::SP_MessageBoxInformation)
        .paint(painter, QRect(x, middle - infoSide / 2, infoSide, infoSide));
    x += infoSide + 4;
    const QRect picture(x, middle - ProductThumbnails::side / 2, ProductThumbnails::side, ProductThumbnails::side);
    const ProductThumbnails::Thumbnail thumbnail =
        m_thumbnails->thumbnail(index.data(nav::TableRoles::rowId).toString());
    switch (thumbnail.state) {
    case ProductThumbnails::State::waiting:
        paintWaiting(painter, picture);
        break;
    case ProductThumbnails::State::none:
        paintOutline(painter, picture);
        break;
    // Leaves the place blank, unlike `none`, which draws the outline.
    case ProductThumbnails::State::empty:
        break;
    case ProductThumbnails::State::shown: {
        // The size in logical pixels: on a screen with ratio 2 a pixmap 80 pixels wide counts as
        // 40. The raw size would draw it twice too large and off centre.
        const QSize size = thumbnail.pixmap.deviceIndependentSize().toSize();
        const QRect fitted =
            QRect(QPoint(0, 0), size).translated(picture.center() - QPoint(size.width() / 2, size.height() / 2));
        painter->drawPixmap(fitted, thumbnail.pixmap);
        break;
    }
    }
    painter->restore();
}

void ProductRowDelegate::paintName(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    paintFrame(painter, plain);

    const QRect area = option.rect.adjusted(6, 4, -6, -4);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString description = index.data(nav::TableRoles::detail).toString();
    // Fonts come from `option`, not `plain`, so a font the model sets for the cell does not reach
    // these two lines.
    QFont first = option.font;
    QFont small = option.font;
    small.setPointSize(10);
    const int firstHeight = QFontMetrics(first).height();
    const int secondHeight = QFontMetrics(small).height();
    // Centres both lines as one block: with 40 pixels of height and lines of 16 and 13, the first
    // starts (40 - 29) / 2 = 5 below the top.
    int y = area.top() + (area.height() - firstHeight - secondHeight) / 2;
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // Selected rows need the highlight's text colour to stay readable on the background painted
    // above.
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(first);
    painter->drawText(QRect(area.left(), y, area.width(), firstHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(first).elidedText(name, Qt::ElideRight, area.width()));
    y += firstHeight;
    painter->setFont(small);
    painter->drawText(QRect(area.left(), y, area.width(), secondHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(small).elidedText(description, Qt::ElideRight, area.width()));
    painter->restore();
}
