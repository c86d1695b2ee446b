#pragma once

#include <QStyledItemDelegate>

class QTextDocument;

namespace nav {

// How a row table draws a cell: as Qt does, with the cell's detail (TableRoles::detail) as a
// smaller second line under its text, from its HTML (TableRoles::richText), whose anchors are
// links drawn in the palette's link colour, or as boxes of figures (TableRoles::boxes).
class RowCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The href of the link under `pos` (in the coordinates of option.rect), "" when there is none.
    QString linkAt(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const;

private:
    // Lays the cell's HTML out in its rectangle; the returned point is where its top left goes.
    QPointF layOut(QTextDocument& document, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintFrame(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintTwoLines(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                       const QString& detail) const;
};

} // namespace nav
