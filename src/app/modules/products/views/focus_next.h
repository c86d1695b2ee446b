#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

// Moves the keyboard focus to the control a Tab from `widget` reaches.
inline void focusNext(QWidget* widget)
{
    widget->setFocus(Qt::OtherFocusReason);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &tab);
}
