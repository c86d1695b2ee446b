/*
 * Styles a tool button as a fixed square with a green focus border and runs the given callback on
 * each click.
 */
#include "plus_button.h"

PlusButton::PlusButton(std::function<void()> onPressed, const QString& tooltip, QWidget* parent) : QToolButton(parent)
{
    setText(QStringLiteral("+"));
    setToolTip(tooltip);
    setFixedSize(35, 35);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("QToolButton { background: black; color: white; border: none; font-size: 20px; }"
                                 "QToolButton:focus { border: 2px solid #4caf50; }"));
    connect(this, &QToolButton::clicked, this, [onPressed = std::move(onPressed)] {
        // Calling an empty std::function throws, so without a callback a click does nothing.
        if (onPressed)
            onPressed();
    });
}
