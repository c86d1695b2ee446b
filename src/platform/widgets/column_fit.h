#pragma once

class QTableView;

namespace nav {

// Gives each column of `table` the width its contents and heading need, and shares what is
// left of the table's width among the columns (not those of boxes, which keep their boxes'
// width, nor those set to the Fixed mode, which keep theirs). When the columns need more than the width, the table
// scrolls sideways, so that every column can be reached and none is squeezed below its contents. Kept up as the table
// is resized and its rows or headings change.
void fitColumnsOrScroll(QTableView* table);

} // namespace nav
