#include "products_table_view.h"

#include "app/utils/extensions.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// A figure over a smaller second line, each on one line and cut with an ellipsis.
class TwoLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const QRect area = option.rect.adjusted(8, 4, -8, -4);
        const QString second = index.data(ProductsTableView::secondLineRole).toString();
        QFont first = option.font;
        first.setPixelSize(index.column() == 0 ? 13 : 10);
        QFont small = option.font;
        small.setPixelSize(8);
        const int firstHeight = QFontMetrics(first).height();
        const int secondHeight = second.isEmpty() ? 0 : QFontMetrics(small).height();
        int y = area.top() + (area.height() - firstHeight - secondHeight) / 2;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Text));
        painter->setFont(first);
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(QRect(area.left(), y, area.width(), firstHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(first).elidedText(text, Qt::ElideRight, area.width()));
        if (!second.isEmpty()) {
            y += firstHeight;
            painter->setFont(small);
            painter->setPen(option.palette.color(QPalette::PlaceholderText));
            painter->drawText(QRect(area.left(), y, area.width(), secondHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(small).elidedText(second, Qt::ElideRight, area.width()));
        }
        painter->restore();
    }
};

QString withUnit(double figure, const QString& unitName)
{
    return DoubleExtension::toDecimalPlacesString(figure) + QLatin1Char(' ') + unitName;
}

QString secondLine(ProductType type, const StageStockItem& cell)
{
    if (type == ProductType::sales)
        return wholeNumberText(cell.stock * cell.pkgMultiplier) + QStringLiteral(" Units");
    if (cell.stage != Stages::purchaseStock)
        return {};
    return QStringLiteral("Total: ") + DoubleExtension::toDecimalPlacesString(cell.stock + cell.used) + QStringLiteral(", Used: ") +
           DoubleExtension::toDecimalPlacesString(cell.used);
}

} // namespace

ProductsTableView::ProductsTableView(ProductType type, QWidget* parent)
    : QTableWidget(parent), m_type(type), m_minimumWidth(type == ProductType::sales ? 1500 : 1000)
{
    setItemDelegate(new TwoLineDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(44);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    connect(header, &QHeaderView::sectionClicked, this, &ProductsTableView::headerTapped);
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (QTableWidgetItem* first = item(row, 0))
            Q_EMIT productTapped(first->data(productIdRole).toString());
    });
}

void ProductsTableView::display(const ProductsTable& table, bool sorted, int sortColumn, bool ascending)
{
    clear();
    setColumnCount(int(table.columns.size()) + 1);
    setRowCount(int(table.rows.size()));
    auto* name = new QTableWidgetItem(QStringLiteral("Name"));
    name->setToolTip(QStringLiteral("Name"));
    setHorizontalHeaderItem(0, name);
    for (int c = 0; c < table.columns.size(); ++c) {
        auto* heading = new QTableWidgetItem(table.columns.at(c).name);
        heading->setToolTip(table.columns.at(c).name);
        setHorizontalHeaderItem(c + 1, heading);
    }
    for (int r = 0; r < table.rows.size(); ++r) {
        const ProductWithStats& row = table.rows.at(r);
        auto* first = new QTableWidgetItem(row.product.name);
        first->setToolTip(row.product.name);
        first->setData(secondLineRole, row.product.description.value_or(QString()));
        first->setData(productIdRole, row.product.id);
        setItem(r, 0, first);
        const QList<StageStockItem>& cells = row.cells();
        for (int c = 0; c < cells.size() && c < table.columns.size(); ++c) {
            auto* cell = new QTableWidgetItem(withUnit(cells.at(c).stock, cells.at(c).unitName));
            cell->setData(secondLineRole, secondLine(m_type, cells.at(c)));
            setItem(r, c + 1, cell);
        }
    }
    horizontalHeader()->setSortIndicatorShown(sorted);
    if (sorted)
        horizontalHeader()->setSortIndicator(sortColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    shareWidth();
}

QString ProductsTableView::cellText(int row, int column) const
{
    const QTableWidgetItem* found = item(row, column);
    return found ? found->text() : QString();
}

QString ProductsTableView::cellSecondLine(int row, int column) const
{
    const QTableWidgetItem* found = item(row, column);
    return found ? found->data(secondLineRole).toString() : QString();
}

void ProductsTableView::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    shareWidth();
}

void ProductsTableView::shareWidth()
{
    if (columnCount() == 0)
        return;
    const int total = qMax(viewport()->width(), m_minimumWidth);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidth(c, total / columnCount());
}
