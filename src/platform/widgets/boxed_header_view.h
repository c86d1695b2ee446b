#pragma once

#include <QHeaderView>

namespace nav {

// A row table's header that, when a column has box headings (TableRoles::boxes), adds a
// second row under the headings: those boxes under such columns, an empty cell under the
// others. The second row's headings are in a smaller bold type.
class BoxedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit BoxedHeaderView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    bool hasBoxes() const;
    QStringList boxesOf(int logicalIndex) const;
    QFont boxFont() const;
    int boxRowHeight() const;
};

} // namespace nav
