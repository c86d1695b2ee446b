/*
 * Filters and orders the rows of a table model for its view. A changed search has the filter run
 * again over the rows, and the model says which columns that filter may read.
 */
#include "row_filter_proxy.h"

#include "platform/widgets/row_table_model.h"

namespace nav {

RowFilterProxy::RowFilterProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(TableRoles::sortKey);
    setSortCaseSensitivity(Qt::CaseSensitive);
    // Unsorted until asked: the rows keep the order they came in.
    sort(-1);
}

void RowFilterProxy::setSearch(const QString& search)
{
    const QString trimmed = search.trimmed();
    // Compared after trimming, so typing a space at the end does not filter the rows again.
    if (trimmed == m_search)
        return;
    m_search = trimmed;
    invalidateFilter();
}

const RowTableModelBase* RowFilterProxy::rows() const
{
    // Null when there is no source or it is another kind of model; the filter then lets each row
    // through.
    return qobject_cast<const RowTableModelBase*>(sourceModel());
}

bool RowFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_search.isEmpty())
        return true;
    const RowTableModelBase* model = rows();
    if (!model)
        return true;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!model->isSearchable(c))
            continue;
        const QString text = model->index(sourceRow, c, sourceParent).data(Qt::DisplayRole).toString();
        if (text.contains(m_search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool RowFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(TableRoles::sortKey);
    const QVariant b = right.data(TableRoles::sortKey);
    // Keys that cannot be compared are unordered, so neither is less and they count as equal.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

} // namespace nav
