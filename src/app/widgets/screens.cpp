#include "screens.h"

#include "app/widgets/hk_dialog.h"
#include "app/widgets/titled_page.h"
#include "platform/navigation/navigator.h"

#include <QApplication>
#include <QPushButton>

namespace Screens {

QDialog* showPlaceholder(const Placeholder& placeholder, nav::Placement placement)
{
    const QString title = placeholder.title;
    if (!placeholder.dialog) {
        nav::Navigator::instance().open(
            placement, [title] { return new TitledPage(title); }, title);
        return nullptr;
    }
    auto* close = new QPushButton(QStringLiteral("Close"));
    auto* dialog = new HkDialog(title, nullptr, {close}, 500, 300, QApplication::activeWindow());
    dialog->setObjectName(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() returns at once, so the caller receives a dialog still showing; it deletes itself on
    // closing, so the pointer must not be used after that.
    dialog->open();
    return dialog;
}

} // namespace Screens
