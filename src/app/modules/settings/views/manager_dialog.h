#pragma once

#include "platform/state/observable.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>

class HkDialog;
class QObject;
class QToolButton;
class QVBoxLayout;
class QWidget;
class SegmentToggle;

// The frame the settings' managers (categories, batch specifications, departments) share: one
// manager object per opening, loaded before its dialog shows (a load failure the user is told
// about); a body that starts with the read-only notice for a user who may not write and holds
// the "Sales" / "Purchase" switch; a 500×600 dialog over the window in front with "Close" first
// and the manager's actions, which only a user who may write can press.
namespace ManagerDialog {

// Opens a fresh `Manager` and deletes it once its dialog has closed; completes then.
template <class Manager>
QCoro::Task<void> openOnce()
{
    auto* opened = new Manager();
    QCoro::Task<void> shown = opened->getDialog();
    co_await std::move(shown);
    opened->deleteLater();
}

// Runs `load`: true once it has loaded and both `owner` and the screen that asked (the page or
// dialog in front when the load started) are still there; false when either went meanwhile,
// or when it failed (the user is told that `what` cannot be read).
QCoro::Task<bool> loaded(QObject* owner, std::function<QCoro::Task<void>()> load, QString what);

// A manager's body: its column holds the read-only notice when `canWrite` is false, `above`
// when given, then the "Sales" / "Purchase" switch, whose `onSelect` hears whether Purchase was
// chosen. `fitHeight`: the switch is 45 high over a window of 600 or narrower, else 30.
struct Body {
    QWidget* widget;
    QVBoxLayout* column;
    SegmentToggle* types;
};
Body body(bool canWrite, QWidget* above, bool withSyncSigns, bool fitHeight,
          std::function<void(bool purchase)> onSelect);
// The same, its switch setting `shown` to the type's sales or purchase value.
template <class Type>
Body body(bool canWrite, QWidget* above, bool withSyncSigns, bool fitHeight, rx::Rx<Type>& shown)
{
    return body(canWrite, above, withSyncSigns, fitHeight,
                [&shown](bool purchase) { shown.set(purchase ? Type::purchase : Type::sales); });
}

// The "✕" of a list row that deletes it, pressable only when `canWrite`.
QToolButton* deleteButton(QWidget* row, bool canWrite);

// A button after "Close": its text and what a press does.
struct Action {
    QString text;
    std::function<void()> run;
};

// The dialog titled `title`, deleted when it closes; "Close" rejects it, each action's button is
// enabled only when `canWrite`. The dialog is not shown.
HkDialog* create(const QString& title, QWidget* body, bool canWrite, const QList<Action>& actions);

// Opens `dialog`, gives `focus` the keyboard and completes when the dialog has closed.
QCoro::Task<void> showUntilClosed(QPointer<HkDialog> dialog, QWidget* focus);

// Logs why `what` could not be read and says so to the user.
void loadFailed(const QString& what, const std::exception& error);

} // namespace ManagerDialog
