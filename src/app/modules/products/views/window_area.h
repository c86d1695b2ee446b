#pragma once

#include <QApplication>
#include <QDialog>
#include <QWidget>

// The application window a product dialog sizes itself by: the active one, or the window
// beneath when a dialog is active.
inline QWidget* productDialogWindow()
{
    QWidget* window = QApplication::activeWindow();
    while (qobject_cast<QDialog*>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

inline QSize productDialogArea()
{
    QWidget* window = productDialogWindow();
    return window ? window->size() : QSize(1000, 700);
}
