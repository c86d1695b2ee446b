#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace nav {

// The footer of a table shown a page at a time: "1–20 of 21" and the buttons to the previous
// and next page. The owner shows the rows from firstRow() on, rowsPerPage() of them.
class TablePager : public QWidget {
    Q_OBJECT
public:
    explicit TablePager(int rowsPerPage, QWidget* parent = nullptr);

    // The number of rows to page through; the page is kept where it still exists.
    void setRowCount(int rows);
    void setPage(int page);
    int page() const { return m_page; }
    int pageCount() const;
    int rowsPerPage() const { return m_rowsPerPage; }
    int firstRow() const { return m_page * m_rowsPerPage; }
    QString rangeText() const;
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }

Q_SIGNALS:
    void pageChanged(int page);

private:
    void show_();

    int m_rowsPerPage;
    int m_rows = 0;
    int m_page = 0;
    QLabel* m_range;
    QToolButton* m_previous;
    QToolButton* m_next;
};

} // namespace nav
