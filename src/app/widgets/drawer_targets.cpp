/*
 * Opens what a drawer entry leads to: titled pages go through the navigator, dialogs open over the
 * active window, and batch updates are handed on to PageHooks.
 */
#include "drawer_targets.h"

#include "app/widgets/hk_dialog.h"
#include "app/widgets/page_hooks.h"
#include "app/widgets/titled_page.h"
#include "platform/navigation/navigator.h"

#include <QApplication>
#include <QPushButton>

namespace DrawerTargets {

void openPage(const QString& title)
{
    // The title is captured by value, so the factory stays usable after this call has returned.
    nav::Navigator::instance().push([title] { return new TitledPage(title); }, title);
}

void openDialog(const QString& title)
{
    auto* close = new QPushButton(QStringLiteral("Close"));
    auto* dialog = new HkDialog(title, nullptr, {close}, 500, 300, QApplication::activeWindow());
    // No pointer to the dialog is kept here, so it must delete itself once closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
}

void openStageMove(const QString& stageName)
{
    openPage(QStringLiteral("Move Stock to ") + stageName);
}

void openBatchUpdate(StageType type)
{
    PageHooks::openBatchUpdate(type);
}

} // namespace DrawerTargets
