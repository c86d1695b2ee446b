#include "column_fit.h"

#include "platform/widgets/table_column.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

namespace nav {

namespace {

// Watches one table; a child of it, so gone with it.
class ColumnFit : public QObject {
public:
    explicit ColumnFit(QTableView* table) : QObject(table), m_table(table)
    {
        m_pending.setSingleShot(true);
        connect(&m_pending, &QTimer::timeout, this, &ColumnFit::fit);
        table->viewport()->installEventFilter(this);
        QAbstractItemModel* model = table->model();
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFit::later);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFit::later);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnFit::later);
        connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnFit::later);
        connect(model, &QAbstractItemModel::columnsRemoved, this, &ColumnFit::later);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnFit::later);
        connect(model, &QAbstractItemModel::dataChanged, this, &ColumnFit::later);
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A new width is fitted at once, before the table is drawn at it.
        if (event->type() == QEvent::Resize)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    // Changes come in bursts (a reset and its rows); one fit after them is enough.
    void later() { m_pending.start(0); }

    void fit()
    {
        QHeaderView* header = m_table->horizontalHeader();
        const QAbstractItemView* view = m_table;
        const int columns = header->count();
        QList<int> wanted(columns, 0);
        QList<bool> grows(columns, false);
        int total = 0;
        int growing = 0;
        for (int c = 0; c < columns; ++c) {
            if (header->isSectionHidden(c))
                continue;
            const bool fixed = header->sectionResizeMode(c) == QHeaderView::Fixed;
            wanted[c] = fixed ? header->sectionSize(c) : qMax(header->sectionSizeHint(c), view->sizeHintForColumn(c));
            // A cell shown by a widget of its own (a quantity over its units) needs that widget's width.
            if (!fixed)
                for (int r = 0; r < m_table->model()->rowCount(); ++r)
                    if (const QWidget* cell = m_table->indexWidget(m_table->model()->index(r, c)))
                        wanted[c] = qMax(wanted[c], cell->sizeHint().width());
            total += wanted[c];
            // A column of boxes keeps the width its boxes need, a fixed one its own.
            grows[c] =
                !fixed && m_table->model()->headerData(c, Qt::Horizontal, TableRoles::boxes).toStringList().isEmpty();
            growing += grows[c] ? 1 : 0;
        }
        // The width left over is shared out; none is left when the table scrolls.
        int spare = qMax(0, m_table->viewport()->width() - total);
        for (int c = 0; c < columns; ++c) {
            if (header->isSectionHidden(c) || header->sectionResizeMode(c) == QHeaderView::Fixed)
                continue;
            header->setSectionResizeMode(c, QHeaderView::Interactive);
            const int extra = grows[c] && growing > 0 ? spare / growing : 0;
            spare -= extra;
            growing -= grows[c] ? 1 : 0;
            header->resizeSection(c, wanted[c] + extra);
        }
    }

    QTableView* m_table;
    QTimer m_pending;
};

} // namespace

void fitColumnsOrScroll(QTableView* table)
{
    new ColumnFit(table);
}

} // namespace nav
