#include "manager_dialog.h"

#include "app/modules/settings/controllers/settings_access.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"

#include "app/domain/log_categories.h"
#include "platform/widgets/dialog_wait.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ManagerDialog {

QVBoxLayout* column(QWidget* body, bool canWrite)
{
    auto* column = new QVBoxLayout(body);
    if (!canWrite) {
        auto* notice = new QLabel(SettingsAccess::refusal, body);
        notice->setObjectName(QStringLiteral("readOnlyNotice"));
        column->addWidget(notice);
    }
    return column;
}

HkDialog* create(const QString& title, QWidget* body, QPushButton* close, const QList<QPushButton*>& actions)
{
    QList<QWidget*> buttons{close};
    for (QPushButton* action : actions)
        buttons << action;
    QWidget* parent = GetViews::frontWindow();
    auto* dialog = new HkDialog(title, body, buttons, 500, 600, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->resize(500, 600);
    return dialog;
}

QCoro::Task<void> showUntilClosed(QPointer<HkDialog> dialog, QWidget* focus)
{
    dialog->open();
    if (focus)
        focus->setFocus();
    co_await nav::dialogFinished(dialog);
}

void loadFailed(const QString& what, const std::exception& error)
{
    qCWarning(lcSettings).noquote() << what << "cannot be read:" << error.what();
    GetViews::showSnackBar(what + QStringLiteral(" cannot be read"));
}

} // namespace ManagerDialog
