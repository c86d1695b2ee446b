#pragma once

#include "platform/widgets/table_column.h"

#include <QAbstractTableModel>
#include <QList>

namespace nav {

// The part of a row table's model that does not depend on the row type, so that views and the
// search proxy work with every table.
class RowTableModelBase : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual QString rowIdAt(int row) const = 0;
    // -1 when no row has the id.
    virtual int rowOf(const QString& id) const = 0;
    virtual bool isSearchable(int column) const = 0;
    virtual bool isSortable(int column) const = 0;
};

// A table over a list of rows of one type, its columns declared once (TableColumn). Rows are
// shown in the list's order; a view sorts and searches through RowFilterProxy. Replacing the
// rows resets the model: RowTableView keeps the selected row (by id) and the scroll position.
template <class Row>
class RowTableModel : public RowTableModelBase {
public:
    using IdOf = std::function<QString(const Row&)>;

    RowTableModel(QList<TableColumn<Row>> columns, IdOf idOf, QObject* parent = nullptr)
        : RowTableModelBase(parent), m_columns(std::move(columns)), m_idOf(std::move(idOf))
    {
    }

    const QList<Row>& rows() const { return m_rows; }
    const Row& row(int index) const { return m_rows.at(index); }
    const QList<TableColumn<Row>>& columns() const { return m_columns; }

    void setRows(QList<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // Tables whose columns follow the data (one per department) set both at once.
    void setColumnsAndRows(QList<TableColumn<Row>> columns, QList<Row> rows)
    {
        beginResetModel();
        m_columns = std::move(columns);
        m_rows = std::move(rows);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
            return {};
        const Row& r = m_rows.at(index.row());
        const TableColumn<Row>& column = m_columns.at(index.column());
        switch (role) {
        case Qt::DisplayRole:
            return column.text ? column.text(r) : QString();
        case Qt::ToolTipRole:
            return column.toolTip ? QVariant(column.toolTip(r)) : QVariant();
        case Qt::DecorationRole:
            return column.icon ? QVariant(column.icon(r)) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column.alignment);
        case TableRoles::sortKey:
            return column.sortKey ? column.sortKey(r) : QVariant(column.text ? column.text(r) : QString());
        case TableRoles::detail:
            return column.detail ? column.detail(r) : QString();
        case TableRoles::rowId:
            return m_idOf(r);
        case TableRoles::richText:
            return column.richText ? column.richText(r) : QString();
        case TableRoles::boxes:
            return column.boxes ? column.boxes(r) : QStringList();
        case Qt::BackgroundRole:
            return column.background ? column.background(r) : QVariant();
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
            return {};
        const TableColumn<Row>& column = m_columns.at(section);
        switch (role) {
        case Qt::DisplayRole:
            return column.header;
        case Qt::ToolTipRole:
            return column.headerToolTip.isEmpty() ? QVariant() : QVariant(column.headerToolTip);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column.alignment);
        case TableRoles::boxes:
            return column.boxHeadings;
        default:
            return {};
        }
    }

    QString rowIdAt(int row) const override
    {
        return row >= 0 && row < m_rows.size() ? m_idOf(m_rows.at(row)) : QString();
    }
    int rowOf(const QString& id) const override
    {
        for (int r = 0; r < m_rows.size(); ++r)
            if (m_idOf(m_rows.at(r)) == id)
                return r;
        return -1;
    }
    bool isSearchable(int column) const override
    {
        return column >= 0 && column < m_columns.size() && m_columns.at(column).searchable;
    }
    bool isSortable(int column) const override
    {
        return column >= 0 && column < m_columns.size() && m_columns.at(column).sortable;
    }

private:
    QList<TableColumn<Row>> m_columns;
    IdOf m_idOf;
    QList<Row> m_rows;
};

} // namespace nav
