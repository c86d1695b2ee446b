#pragma once

#include <QLayout>
#include <QList>

namespace nav {

// A wrapping row: items left to right at their size hints (narrowed to the width when wider),
// starting a new line when the next one does not fit. Each line is placed by `LineAlignment`.
class FlowLayout : public QLayout {
public:
    enum class LineAlignment {
        start, // packed to the left
        center, // packed and centred
        spread, // the free width shared out evenly around the items
    };

    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8, LineAlignment alignment = LineAlignment::start);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures when `place` is false); the height used.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
    LineAlignment m_alignment;
};

} // namespace nav
