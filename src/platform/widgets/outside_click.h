#pragma once

class QDialog;

namespace nav {

// Makes `dialog` close as "Cancel" does (reject) on a press beside it, each time it is shown
// from now on; call before it is shown. A modal dialog never sees such a press: the toolkit drops
// a press on a window that a modal dialog blocks before any widget or filter sees it. So while
// shown, the dialog is window-modal over no window of its own (it blocks nothing), and a
// transparent barrier over each window beneath it keeps those from being used and takes the
// press. It still is the application's active modal widget, so the lookups of the front dialog
// find it, and dialogs opened from it block it as before.
void closeOnClickOutside(QDialog* dialog);

// Shows `dialog` (in place of open()) closing on a press beside it.
void openClosingOnClickOutside(QDialog* dialog);

} // namespace nav
