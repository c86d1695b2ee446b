#pragma once

#include <QModelIndex>

#include <functional>

class QAbstractItemView;
class QCalendarWidget;
class QDate;

namespace nav {

// Calls `chosen(index)` once for every choice a user makes in `view`: a click on an item, or
// Enter on the current one. A double click is one choice: the toolkit reports its second half
// as an activation, which here is not a second choice (connecting both `clicked` and
// `activated` would tick and untick a box, or pick a product twice), and so, too, is the new
// press and click the toolkit makes of it when the first click's choice rebuilt the items.
// Ends with the view.
void onItemChosen(QAbstractItemView* view, std::function<void(const QModelIndex&)> chosen);

// The same for the days of a calendar: a click on a day, or Enter on the current one; a double
// click is one choice.
void onDayChosen(QCalendarWidget* calendar, std::function<void(const QDate&)> chosen);

} // namespace nav
