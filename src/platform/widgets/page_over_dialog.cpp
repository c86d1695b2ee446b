#include "page_over_dialog.h"

#include "platform/navigation/navigator.h"

#include <QDialog>
#include <QPointer>

namespace nav {

void openPageOverDialog(QDialog* dialog, const std::function<void()>& openPage)
{
    Navigator& navigator = Navigator::instance();
    const QPointer<QObject> beneath = navigator.currentPage();
    openPage();
    QObject* page = navigator.currentPage();
    if (!dialog || !page || page == beneath)
        return;
    dialog->hide();
    // The page is deleted once it has left the stack, the page now on top already shown.
    QObject::connect(page, &QObject::destroyed, dialog, [dialog, beneath] {
        if (beneath && Navigator::instance().currentPage() == beneath)
            dialog->open();
        else
            dialog->close();
    });
}

} // namespace nav
