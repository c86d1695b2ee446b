#pragma once

class QDialog;

namespace nav {

// Shows `dialog` (in place of open()) so that a click beside it closes it as "Cancel" does
// (reject). A modal dialog never sees such a click: the toolkit drops it before any filter. So
// the dialog is shown modeless over a transparent barrier covering the window beneath: the
// barrier still keeps that window from being used, and a press on it rejects the dialog.
void openClosingOnClickOutside(QDialog* dialog);

} // namespace nav
