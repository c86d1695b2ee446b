/*
 * Shows a row model through a proxy that searches and sorts, and reports the user's choices by row
 * id, since row numbers change with each search or sort. The row numbers its lookups take are
 * those on screen; sourceRow turns one into the model's own. A tap on the header either sorts the
 * proxy or asks the owner to sort, as the sorting mode says. Around a model reset the selected id
 * and the scroll position are saved and then put back.
 */
#include "row_table_view.h"

#include "platform/widgets/boxed_header_view.h"
#include "platform/widgets/row_cell_delegate.h"
#include "platform/widgets/row_filter_proxy.h"
#include "platform/widgets/row_table_model.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace nav {

RowTableView::RowTableView(QWidget* parent) : QTableView(parent), m_proxy(new RowFilterProxy(this))
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalHeader(new BoxedHeaderView(this));
    verticalHeader()->hide();
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSectionsClickable(false);
    setItemDelegate(new RowCellDelegate(this));
    // Lets mouse moves arrive with no button held, which the hand cursor over links depends on.
    setMouseTracking(true);
    QTableView::setModel(m_proxy);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &RowTableView::headerTapped);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        const QString rowId = index.data(TableRoles::rowId).toString();
        // The clicked signal carries no position, so the point saved by mouseReleaseEvent tells
        // whether a link was hit.
        const QString href = linkAt(m_releasedAt);
        if (href.isEmpty())
            Q_EMIT rowActivated(rowId);
        else
            Q_EMIT linkActivated(rowId, m_proxy->mapToSource(index).column(), href);
    });
    // Connected after setModel, so the view's own handling of the reset, which drops the
    // selection, runs before restorePlace.
    connect(m_proxy, &QAbstractItemModel::modelAboutToBeReset, this, &RowTableView::rememberPlace);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &RowTableView::restorePlace);
}

void RowTableView::setRowModel(RowTableModelBase* model)
{
    // Set before the proxy's source: changing the source resets the proxy, and restorePlace then
    // looks the kept id up in m_rows, which must be the new model by that time.
    m_rows = model;
    m_proxy->setSourceModel(model);
}

void RowTableView::setSorting(Sorting sorting)
{
    m_sorting = sorting;
    horizontalHeader()->setSectionsClickable(sorting != Sorting::none);
    // Takes back any order the proxy had, so the rows follow the model's again.
    if (sorting != Sorting::inView)
        m_proxy->sort(-1);
}

// Records the order and shows it in the header, but sorts the proxy only when sorting is done in
// the view; otherwise the rows are left as the model has them. Column -1 hides the indicator and
// means unsorted.
void RowTableView::showSort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    QHeaderView* header = horizontalHeader();
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header->setSortIndicator(column, order);
    if (m_sorting == Sorting::inView)
        m_proxy->sort(column, order);
}

void RowTableView::setSearch(const QString& search)
{
    m_proxy->setSearch(search);
}

void RowTableView::headerTapped(int column)
{
    // The header has already moved its indicator; it shows the order that holds until a new one does.
    const int sortedColumn = m_sortColumn;
    const Qt::SortOrder sortedOrder = m_sortOrder;
    // Comes before the check below, so a tap on a column that cannot be sorted also leaves the
    // indicator where it was.
    showSort(sortedColumn, sortedOrder);
    if (m_sorting == Sorting::none || !m_rows || !m_rows->isSortable(column))
        return;
    // With column 2 sorted ascending, a tap on 2 gives descending and the next one ascending
    // again; a tap on column 3 starts ascending.
    const Qt::SortOrder order =
        column == sortedColumn && sortedOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The owner is only asked: the indicator stays on the old order until showSort is called with
    // the new one.
    if (m_sorting == Sorting::byOwner)
        Q_EMIT sortAsked(column, order);
    else
        showSort(column, order);
}

int RowTableView::rowCount() const
{
    return m_proxy->rowCount();
}

QString RowTableView::rowIdAt(int row) const
{
    return m_proxy->index(row, 0).data(TableRoles::rowId).toString();
}

int RowTableView::sourceRow(int row) const
{
    const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, 0));
    // A row out of range gives an invalid index, which maps to an invalid one and so to -1.
    return source.isValid() ? source.row() : -1;
}

QString RowTableView::selectedRowId() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? QString() : rows.first().data(TableRoles::rowId).toString();
}

bool RowTableView::selectRow(const QString& id)
{
    if (!m_rows || id.isEmpty())
        return false;
    const int source = m_rows->rowOf(id);
    if (source < 0)
        return false;
    // Invalid when the search hides the row; the selection then stays as it is and the caller gets
    // false.
    const QModelIndex shown = m_proxy->mapFromSource(m_rows->index(source, 0));
    if (!shown.isValid())
        return false;
    setCurrentIndex(shown); // selects the whole row
    return true;
}

QString RowTableView::text(int row, int column) const
{
    return m_proxy->index(row, column).data(Qt::DisplayRole).toString();
}

QString RowTableView::detail(int row, int column) const
{
    return m_proxy->index(row, column).data(TableRoles::detail).toString();
}

QString RowTableView::headerText(int column) const
{
    return m_proxy->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString RowTableView::linkAt(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    auto* cells = index.isValid() ? qobject_cast<RowCellDelegate*>(itemDelegateForIndex(index)) : nullptr;
    if (!cells)
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The cell's rectangle in the viewport, the same coordinates as `pos`.
    option.rect = visualRect(index);
    return cells->linkAt(option, index, pos);
}

void RowTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (linkAt(event->position().toPoint()).isEmpty())
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::PointingHandCursor);
    QTableView::mouseMoveEvent(event);
}

void RowTableView::mouseReleaseEvent(QMouseEvent* event)
{
    // Saved before the base class runs, because that emits clicked from inside its handler and the
    // slot reads this point.
    m_releasedAt = event->position().toPoint();
    QTableView::mouseReleaseEvent(event);
}

void RowTableView::keyPressEvent(QKeyEvent* event)
{
    // Key_Enter is the one on the keypad. The key chooses the row as a whole, even when its
    // current cell holds a link.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        Q_EMIT rowActivated(currentIndex().data(TableRoles::rowId).toString());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void RowTableView::rememberPlace()
{
    // Read before the reset, while the old rows can still give their ids.
    m_keptId = selectedRowId();
    m_keptHorizontal = horizontalScrollBar()->value();
    m_keptVertical = verticalScrollBar()->value();
}

void RowTableView::restorePlace()
{
    // The scroll bars learn the new extent from the layout, which a reset only schedules.
    executeDelayedItemsLayout();
    // Selecting scrolls the row into view, so the scroll bars are set afterwards. An id no longer
    // in the model selects nothing.
    selectRow(m_keptId);
    horizontalScrollBar()->setValue(m_keptHorizontal);
    // The bar limits the value to its new range: 500 kept with a maximum of 300 now ends at 300.
    verticalScrollBar()->setValue(m_keptVertical);
}

} // namespace nav
