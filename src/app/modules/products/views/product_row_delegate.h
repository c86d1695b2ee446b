#pragma once

#include <QStyledItemDelegate>

class ProductThumbnails;

// How the register draws its first two columns: the sync sign (the column's icon), an info
// sign and the product's thumbnail side by side; the name over its description in a smaller
// font, each cut with an ellipsis. Other columns draw as usual.
class ProductRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 60;
    static constexpr int leadWidth = 110;

    ProductRowDelegate(ProductThumbnails* thumbnails, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintLead(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintName(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    ProductThumbnails* m_thumbnails;
};
