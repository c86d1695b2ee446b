#pragma once

#include <QSortFilterProxyModel>

namespace nav {

class RowTableModelBase;

// Search and sort over a RowTableModel. A row passes the search when the text of one of its
// searchable columns contains the trimmed search, letter case ignored (an empty search passes
// all). Sorting compares the columns' sort keys; unsorted (column -1) the rows keep the model's
// own order.
class RowFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RowFilterProxy(QObject* parent = nullptr);

    void setSearch(const QString& search);
    QString search() const { return m_search; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const RowTableModelBase* rows() const;

    QString m_search;
};

} // namespace nav
