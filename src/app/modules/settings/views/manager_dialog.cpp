/*
 * Provides the shared steps of a settings manager's dialog as free functions that keep no state.
 * They fit together in order: loaded() reads the data and tells whether to go on, body() makes the
 * column to fill, create() frames it and showUntilClosed() runs it. The right to write comes in as
 * `canWrite` and decides on the notice, the delete buttons and the actions, while "Close" does not
 * depend on it.
 */
#include "manager_dialog.h"

#include "app/modules/settings/controllers/settings_access.h"
#include "app/modules/settings/views/segment_toggle.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"

#include "app/domain/log_categories.h"
#include "platform/widgets/asker.h"
#include "platform/widgets/dialog_wait.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ManagerDialog {

// `load` is taken by value because a lambda's captures live in the function object, which must
// last until the task it started is done.
QCoro::Task<bool> loaded(QObject* owner, std::function<QCoro::Task<void>()> load, QString what)
{
    QPointer<QObject> self = owner;
    const rx::Owner asker = nav::askingScreen();
    try {
        // Called inside the try, so an exception from the call itself is handled like one from the
        // wait.
        QCoro::Task<void> loading = load();
        co_await std::move(loading);
    } catch (const std::exception& error) {
        loadFailed(what, error);
        co_return false;
    }
    co_return !self.isNull() && asker.alive();
}

Body body(bool canWrite, QWidget* above, bool withSyncSigns, bool fitHeight,
          std::function<void(bool purchase)> onSelect)
{
    auto* widget = new QWidget();
    auto* column = new QVBoxLayout(widget);
    if (!canWrite) {
        auto* notice = new QLabel(SettingsAccess::refusal, widget);
        notice->setObjectName(QStringLiteral("readOnlyNotice"));
        column->addWidget(notice);
    }
    if (above)
        column->addWidget(above);
    auto* types = new SegmentToggle(QStringLiteral("Sales"), QStringLiteral("Purchase"), withSyncSigns, widget);
    types->setMinimumWidth(250);
    if (fitHeight)
        types->setFixedHeight(SegmentToggle::onWideWindow() ? 30 : 45);
    // Index 0 is the first text, Sales, and gives false; index 1 gives true for Purchase.
    types->setOnSelect([onSelect = std::move(onSelect)](int index) { onSelect(index != 0); });
    column->addWidget(types, 0, Qt::AlignHCenter);
    return {widget, column, types};
}

QToolButton* deleteButton(QWidget* row, bool canWrite)
{
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("deleteRow"));
    remove->setText(QStringLiteral("✕"));
    remove->setAccessibleName(QStringLiteral("delete"));
    remove->setEnabled(canWrite);
    return remove;
}

HkDialog* create(const QString& title, QWidget* body, bool canWrite, const QList<Action>& actions)
{
    auto* close = GetViews::dialogButton(QStringLiteral("Close"), true);
    QList<QWidget*> buttons{close};
    for (const Action& action : actions) {
        auto* button = GetViews::dialogButton(action.text, false);
        button->setEnabled(canWrite);
        // connect() copies action.run, so `actions` need not outlive this call.
        QObject::connect(button, &QPushButton::clicked, button, action.run);
        buttons << button;
    }
    QWidget* parent = GetViews::frontWindow();
    auto* dialog = new HkDialog(title, body, buttons, 500, 600, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->resize(500, 600);
    return dialog;
}

// The dialog may delete itself on closing, so the pointer held across the wait is a guarded one.
QCoro::Task<void> showUntilClosed(QPointer<HkDialog> dialog, QWidget* focus)
{
    dialog->open();
    // Done after open(), when the window is shown; null leaves the focus where it is.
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
