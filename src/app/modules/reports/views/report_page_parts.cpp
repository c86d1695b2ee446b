/*
 * Assembles the shared widget pieces of the report pages from Qt layouts, without holding any
 * state. The caller wraps its table with busyOr, passes the result to page as the body, and later
 * picks what is visible through the returned stack's index.
 */
#include "report_page_parts.h"

#include "app/widgets/busy_indicator.h"
#include "app/widgets/hk_layout.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/row_table_view.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace ReportPageParts {

QPushButton* button(const QString& text, QWidget* owner, std::function<void()> onClick)
{
    auto* b = new QPushButton(text);
    b->setAutoDefault(false);
    // With `owner` as context, Qt drops the connection when the owner is destroyed, so the
    // callback cannot run after it.
    QObject::connect(b, &QPushButton::clicked, owner, std::move(onClick));
    return b;
}

void page(QWidget* self, QLayout* bar, QWidget* body, const QString& title)
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->addLayout(bar);
    column->addWidget(body, 1);
    auto* layout = new QVBoxLayout(self);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HKLayout(content, title));
}

QStackedWidget* busyOr(QWidget* shown, QWidget* empty)
{
    auto* body = new QStackedWidget();
    auto* loading = new QWidget();
    (new QVBoxLayout(loading))->addWidget(new BusyIndicator(loading), 0, Qt::AlignCenter);
    // The order of adding fixes the indexes. The first widget becomes the current one, so the
    // spinner shows until a caller sets another index.
    body->addWidget(loading);
    body->addWidget(shown);
    if (empty)
        body->addWidget(empty);
    return body;
}

void boldHeader(nav::RowTableView* table)
{
    QFont bold = table->horizontalHeader()->font();
    bold.setBold(true);
    table->horizontalHeader()->setFont(bold);
    nav::fitColumnsOrScroll(table);
}

} // namespace ReportPageParts
