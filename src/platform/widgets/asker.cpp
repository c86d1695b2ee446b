#include "asker.h"

#include "platform/navigation/navigator.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace nav {

rx::Owner askingScreen()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        const QPointer<QWidget> dialog = modal;
        return rx::Owner([dialog] { return dialog && dialog->isVisible(); });
    }
    QObject* top = Navigator::instance().currentPage();
    if (!top) // no page to leave (a dialog shown on its own)
        return rx::Owner([] { return true; });
    const QPointer<QObject> page = top;
    return rx::Owner([page] { return page && Navigator::instance().holds(page); });
}

} // namespace nav
