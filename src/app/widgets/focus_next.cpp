/*
 * Moves the keyboard focus by imitating the Tab key, so the order is the one the user gets by
 * tabbing. The Enter helpers and the return from a closed dialog both end in focusNext.
 */
#include "focus_next.h"

#include "app/widgets/event_hook.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

void focusNext(QWidget* widget)
{
    // Tab moves on from the focused control, so the widget takes the focus first.
    widget->setFocus(Qt::OtherFocusReason);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &tab);
}

void focusWhenDialogCloses(QWidget* target, bool next)
{
    const QPointer<QWidget> kept = target;
    // The zero delay lets the closing dialog finish its own work before the focus moves; `target`
    // as context drops the call if it is destroyed first.
    QTimer::singleShot(0, target, [kept, next] {
        if (!kept || !kept->isVisible())
            return;
        kept->window()->activateWindow();
        if (next)
            focusNext(kept);
        else
            kept->setFocus(Qt::OtherFocusReason);
    });
}

void enterMovesOn(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit] { focusNext(edit); });
}

void enterAlwaysMovesOn(QWidget* widget)
{
    widget->installEventFilter(new EventHook(
        [](QObject* watched, QEvent* event) {
            if (event->type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The Tab that focusNext sends passes through this same filter and leaves here, so
            // there is no recursion.
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            focusNext(static_cast<QWidget*>(watched));
            return true;
        },
        widget));
}
