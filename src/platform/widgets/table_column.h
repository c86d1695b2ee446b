#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace nav {

// Item data roles of the row tables beside Qt's own.
namespace TableRoles {
inline constexpr int sortKey = Qt::UserRole + 1; // what a sort compares; the shown text when a column gives none
inline constexpr int detail = Qt::UserRole + 2; // a smaller second line under the text ("" for none)
inline constexpr int rowId = Qt::UserRole + 3; // the row's id, in every column
// HTML drawn in place of the text; its anchors are links ("" for none).
inline constexpr int richText = Qt::UserRole + 4;
// Values drawn as boxes side by side in place of the text, and in the header the boxes' own
// headings on a second row (an empty list for none).
inline constexpr int boxes = Qt::UserRole + 5;
} // namespace TableRoles

// One column of a row table, declared once: its header and how a row shows, sorts and is found
// in it. Only `header` and `text` are needed.
template <class Row>
struct TableColumn {
    QString header;
    std::function<QString(const Row&)> text;
    // Compared by a sort (numbers as numbers); none: the text.
    std::function<QVariant(const Row&)> sortKey = {};
    std::function<QString(const Row&)> detail = {};
    std::function<QString(const Row&)> toolTip = {};
    std::function<QIcon(const Row&)> icon = {};
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool sortable = true;
    // Whether a search looks at this column's text.
    bool searchable = false;
    QString headerToolTip = {};
    // The cell drawn from this HTML instead of its text (which still serves search, sort and
    // reading back); each anchor is a link whose href RowTableView::linkActivated hands on.
    std::function<QString(const Row&)> richText = {};
    // A cell of several figures: each row's values in boxes side by side under these headings,
    // which the header shows on a second row. The text still serves search, sort and reading back.
    QStringList boxHeadings = {};
    std::function<QStringList(const Row&)> boxes = {};
    // The cell's background (a QBrush), none for the table's own.
    std::function<QVariant(const Row&)> background = {};
};

} // namespace nav
