#pragma once

#include <functional>

class QDialog;

namespace nav {

// Opens a page from a button of `dialog` (`openPage` pushes it), the dialog waiting beneath that
// page: a page of the window lies under every dialog, so the dialog is hidden while the page is
// shown. When the page goes back to the one the dialog was shown over (Close, a save), the
// dialog comes back; when the user leaves it for another page (a drawer entry), the dialog goes
// too. When `openPage` shows no page, the dialog stays as it is.
void openPageOverDialog(QDialog* dialog, const std::function<void()>& openPage);

} // namespace nav
