#pragma once

#include "platform/widgets/table_column.h"

#include <QString>

#include <functional>

class QLayout;
class QPushButton;
class QStackedWidget;
class QWidget;
namespace nav {
class RowTableView;
}

// The pieces the three report pages are built from: a filter bar over a body under the app bar,
// a body that shows a spinner while loading, and plain buttons and columns.
namespace ReportPageParts {

// A button that leaves Enter to the field with the focus.
QPushButton* button(const QString& text, QWidget* owner, std::function<void()> onClick);

// Lays out `bar` over `body` inside the shared page frame titled `title`, filling `self`.
void page(QWidget* self, QLayout* bar, QWidget* body, const QString& title);

// Index 0 the spinner, 1 `shown`, 2 `empty` when given.
QStackedWidget* busyOr(QWidget* shown, QWidget* empty = nullptr);

// A bold heading row whose columns share the width while they fit, and scroll sideways when not.
void boldHeader(nav::RowTableView* table);

template <class Row>
nav::TableColumn<Row> column(const QString& header, std::function<QString(const Row&)> text, bool sortable = true)
{
    nav::TableColumn<Row> c{header, std::move(text)};
    c.sortable = sortable;
    c.headerToolTip = header;
    return c;
}

} // namespace ReportPageParts
