/*
 * Keeps a current page between 0 and the last page and draws the range label and both buttons from
 * it. Button clicks go through setPage as an outside caller's do. A changed page is shown first
 * and announced with pageChanged afterwards, so a listener reading firstRow() already gets the new
 * page.
 */
#include "table_pager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace nav {

TablePager::TablePager(int rowsPerPage, QWidget* parent)
    : QWidget(parent),
      m_rowsPerPage(std::max(1, rowsPerPage)),
      m_range(new QLabel(this)),
      m_previous(new QToolButton(this)),
      m_next(new QToolButton(this))
{
    m_range->setObjectName(QStringLiteral("pageRange"));
    m_previous->setText(QStringLiteral("‹"));
    m_previous->setAccessibleName(QStringLiteral("Previous page"));
    m_previous->setToolTip(QStringLiteral("Previous page"));
    m_next->setText(QStringLiteral("›"));
    m_next->setAccessibleName(QStringLiteral("Next page"));
    m_next->setToolTip(QStringLiteral("Next page"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addStretch();
    row->addWidget(m_range);
    row->addSpacing(16);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    connect(m_previous, &QToolButton::clicked, this, [this] { setPage(m_page - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setPage(m_page + 1); });
    show_();
}

int TablePager::pageCount() const
{
    // Rounds up: 21 rows at 20 a page give (21 + 19) / 20 = 2 pages. No rows still count as one
    // page, which keeps the upper bound of the clamp in setPage from falling below 0.
    return std::max(1, (m_rows + m_rowsPerPage - 1) / m_rowsPerPage);
}

void TablePager::setRowCount(int rows)
{
    m_rows = std::max(0, rows);
    // Fewer rows can remove the current page: at 20 a page, going from 41 rows to 21 while on page
    // 2 (counted from 0) moves to page 1.
    const int kept = std::min(m_page, pageCount() - 1);
    if (kept != m_page) {
        m_page = kept;
        show_();
        Q_EMIT pageChanged(m_page);
        return;
    }
    // The total and the next button can change though the page does not.
    show_();
}

void TablePager::setPage(int page)
{
    const int wanted = std::clamp(page, 0, pageCount() - 1);
    if (wanted == m_page)
        return;
    m_page = wanted;
    show_();
    Q_EMIT pageChanged(m_page);
}

QString TablePager::rangeText() const
{
    if (m_rows == 0)
        return QStringLiteral("0 of 0");
    const int last = std::min(m_rows, firstRow() + m_rowsPerPage);
    return QStringLiteral("%1–%2 of %3").arg(firstRow() + 1).arg(last).arg(m_rows);
}

void TablePager::show_()
{
    m_range->setText(rangeText());
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page < pageCount() - 1);
}

} // namespace nav
