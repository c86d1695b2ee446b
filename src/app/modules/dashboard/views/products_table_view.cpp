/*
 * Shows a product table whose columns follow the departments it is given. display() turns the
 * departments into column descriptions, gives these to the model together with the rows, marks the
 * sorted header and shares out the width. Each column description supplies the main text, a second
 * line and a sort key, and the delegate paints the two lines into one cell. Sorting is left to the
 * owner, so display() expects rows already in order.
 */
#include "products_table_view.h"

#include "app/domain/extensions.h"
#include "platform/widgets/table_column.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// A figure over a smaller second line, each on one line and cut with an ellipsis.
class TwoLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the cell's background and selection from an option without text; the two
    // lines are then painted on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // With the text left in, the style would draw it beneath the two lines painted here.
        plain.text.clear();
        QStyle* style = plain.widget ? plain.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const QRect area = option.rect.adjusted(8, 4, -8, -4);
        const QString second = index.data(nav::TableRoles::detail).toString();
        QFont first = option.font;
        first.setPixelSize(index.column() == 0 ? 13 : 10);
        QFont small = option.font;
        small.setPixelSize(8);
        const int firstHeight = QFontMetrics(first).height();
        // An empty second line takes no height, which leaves the first one centred alone.
        const int secondHeight = second.isEmpty() ? 0 : QFontMetrics(small).height();
        // In a cell 44 high the area is 36; lines of 16 and 10 leave 10 over, so the first starts
        // 5 below the area's top.
        int y = area.top() + (area.height() - firstHeight - secondHeight) / 2;
        // The view uses the same painter for other cells, so font and pen must be restored.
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

// For sales, a stock of 5 with a multiplier of 12 gives 60 units. For purchases only the purchase
// stock stage has a second line: 30 in stock and 20 used give a total of 50. Other stages return
// an empty text, which the delegate leaves out.
QString secondLine(ProductType type, const StageStockItem& cell)
{
    if (type == ProductType::sales)
        return wholeNumberText(cell.stock * cell.pkgMultiplier) + QStringLiteral(" Units");
    if (cell.stage != Stages::purchaseStock)
        return {};
    return QStringLiteral("Total: ") + DoubleExtension::toDecimalPlacesString(cell.stock + cell.used)
        + QStringLiteral(", Used: ") + DoubleExtension::toDecimalPlacesString(cell.used);
}

} // namespace

ProductsTableView::ProductsTableView(ProductType type, QWidget* parent)
    : nav::RowTableView(parent),
      m_type(type),
      m_minimumWidth(type == ProductType::sales ? 1500 : 1000),
      m_model({}, [](const ProductWithStats& row) { return row.product.id; })
{
    setRowModel(&m_model);
    // The view reports the wish to sort and leaves the rows as they are.
    setSorting(Sorting::byOwner);
    // A view does not own its delegate, hence the parent.
    setItemDelegate(new TwoLineDelegate(this));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setDefaultSectionSize(44);
    QHeaderView* header = horizontalHeader();
    // Users cannot drag the columns, as shareWidth() sets their widths on each resize.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
}

// Cells are matched to departments by position, so a row's cells must be in the order of the
// departments.
QList<nav::TableColumn<ProductWithStats>> ProductsTableView::columnsFor(const QList<StageEntry>& departments) const
{
    nav::TableColumn<ProductWithStats> name{QStringLiteral("Name"),
                                            [](const ProductWithStats& row) { return row.product.name; }};
    name.detail = [](const ProductWithStats& row) { return row.product.description.value_or(QString()); };
    // The full name, as the cell may cut it with an ellipsis.
    name.toolTip = name.text;
    name.searchable = true;
    name.headerToolTip = name.header;
    QList<nav::TableColumn<ProductWithStats>> columns{name};
    for (int c = 0; c < departments.size(); ++c) {
        // The index is captured by value because the functions outlive the loop. A row with too
        // few cells yields nothing: an empty text and a sort key of 0.
        const auto cell = [c](const ProductWithStats& row) {
            const QList<StageStockItem>& cells = row.cells();
            return c < cells.size() ? std::optional(cells.at(c)) : std::nullopt;
        };
        nav::TableColumn<ProductWithStats> department{departments.at(c).name, [cell](const ProductWithStats& row) {
                                                          const auto found = cell(row);
                                                          return found ? withUnit(found->stock, found->unitName)
                                                                       : QString();
                                                      }};
        department.detail = [cell, type = m_type](const ProductWithStats& row) {
            const auto found = cell(row);
            return found ? secondLine(type, *found) : QString();
        };
        // The bare number, since as text "10" would come before "9".
        department.sortKey = [cell](const ProductWithStats& row) {
            const auto found = cell(row);
            return QVariant(found ? found->stock : 0.0);
        };
        department.headerToolTip = department.header;
        columns.append(department);
    }
    return columns;
}

void ProductsTableView::display(const ProductsTable& table, bool sorted, int sortColumn, bool ascending)
{
    // Columns and rows are replaced in one call, as the column functions index into the cells of
    // these very rows.
    m_model.setColumnsAndRows(columnsFor(table.columns), table.rows);
    // Minus one stands for no sorted column.
    showSort(sorted ? sortColumn : -1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    shareWidth();
}

void ProductsTableView::resizeEvent(QResizeEvent* event)
{
    nav::RowTableView::resizeEvent(event);
    shareWidth();
}

void ProductsTableView::shareWidth()
{
    const int count = columnCount();
    if (count == 0)
        return;
    // A sales table in a 1200 pixel viewport is still 1500 wide and scrolls. Seven columns get 214
    // each, and the 2 pixels left by the division stay unused.
    const int total = qMax(viewport()->width(), m_minimumWidth);
    for (int c = 0; c < count; ++c)
        setColumnWidth(c, total / count);
}
