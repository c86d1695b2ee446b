#pragma once

#include <QTableView>

namespace nav {

class RowFilterProxy;
class RowTableModelBase;

// The view of a row table (RowTableModel behind a RowFilterProxy): whole rows are selected, the
// arrow keys move between them and Enter or Return opens the current row as a click does. When
// the rows are replaced, the selected row (found again by its id) and the scroll position stay.
class RowTableView : public QTableView {
    Q_OBJECT
public:
    // Who orders the rows on a header tap (ascending on a new column, the reverse on the sorted
    // one): nobody, the view itself, or its owner, which is asked through sortAsked and shows
    // the order it keeps with showSort.
    enum class Sorting { none, inView, byOwner };

    explicit RowTableView(QWidget* parent = nullptr);

    void setRowModel(RowTableModelBase* model);
    RowTableModelBase* rowModel() const { return m_rows; }
    RowFilterProxy* proxy() const { return m_proxy; }

    void setSorting(Sorting sorting);
    // The order shown in the header; column -1: unsorted (the model's own order).
    void showSort(int column, Qt::SortOrder order);
    void setSearch(const QString& search);

    // Rows as shown (after search and sort).
    int rowCount() const;
    // The id of the row shown at `row`; "" when none.
    QString rowIdAt(int row) const;
    // The model's row shown at `row`; -1 when none.
    int sourceRow(int row) const;
    QString selectedRowId() const;
    // Makes the row with the id the current, selected one; false when no shown row has it.
    bool selectRow(const QString& id);
    QString text(int row, int column) const;
    QString detail(int row, int column) const;
    QString headerText(int column) const;
    // The href of the link under `pos` (viewport coordinates) in a rich-text cell, "" when none.
    QString linkAt(const QPoint& pos) const;

Q_SIGNALS:
    // A row was clicked outside its links, or Enter or Return pressed on it.
    void rowActivated(const QString& rowId);
    // A link of a rich-text cell was clicked; `column` as the model counts it.
    void linkActivated(const QString& rowId, int column, const QString& href);
    void sortAsked(int column, Qt::SortOrder order);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void headerTapped(int column);
    void rememberPlace();
    void restorePlace();

    RowFilterProxy* m_proxy;
    RowTableModelBase* m_rows = nullptr;
    Sorting m_sorting = Sorting::none;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // Where the last click ended, for telling a link from the rest of its row.
    QPoint m_releasedAt;
    QString m_keptId;
    int m_keptHorizontal = 0;
    int m_keptVertical = 0;
};

} // namespace nav
