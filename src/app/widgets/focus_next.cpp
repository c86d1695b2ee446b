#include "focus_next.h"

#include "app/widgets/event_hook.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

void focusNext(QWidget* widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &tab);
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
            if (key != Qt::Key_Return && key != Qt::Key_Enter)
                return false;
            focusNext(static_cast<QWidget*>(watched));
            return true;
        },
        widget));
}
