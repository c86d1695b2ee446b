/*
 * An event filter that turns plain Enter and vertical arrow presses into button clicks and focus
 * moves. It returns true for a key it has used, which stops the key there, and false for anything
 * else, so that the widget handles it as usual. The target of a focus move is searched afresh at
 * each press, from the positions the widgets have at that moment.
 */
#include "focus_keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <limits>

namespace nav {

namespace {

// The casts accept subclasses too, so a table or a date field also keeps its arrows.
bool keepsItsArrows(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget);
}

// Window coordinates make widgets with different parents comparable.
QPoint centreInWindow(const QWidget* widget)
{
    return widget->mapTo(widget->window(), widget->rect().center());
}

} // namespace

QWidget* FocusKeys::nearestVertical(QWidget* from, bool down)
{
    const QPoint origin = centreInWindow(from);
    QWidget* best = nullptr;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (QWidget* candidate : from->window()->findChildren<QWidget*>()) {
        if (candidate == from || !candidate->isVisible() || !candidate->isEnabled()
            || !(candidate->focusPolicy() & Qt::TabFocus))
            continue;
        const QPoint centre = centreInWindow(candidate);
        const int dy = centre.y() - origin.y();
        // A control whose centre is level with the origin is in neither direction.
        if (down ? dy <= 0 : dy >= 0)
            continue;
        const qint64 dx = centre.x() - origin.x();
        // Squared straight-line distance, so a control off to the side can win: 20 down and 50
        // across gives 2900, ahead of 60 straight down with 3600.
        const qint64 distance = qint64(dy) * dy + dx * dx;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

bool FocusKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* focused = qobject_cast<QWidget*>(watched);
    // A key press the focused widget ignores is offered to its parents as well; this keeps the
    // filter from acting on it for them.
    if (!focused || focused != QApplication::focusWidget())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries KeypadModifier, so that one is allowed; with Shift, Ctrl or Alt
    // held the key passes through.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QAbstractButton*>(focused)) {
            button->click();
            return true;
        }
        return false;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (keepsItsArrows(focused))
            return false;
        if (QWidget* next = nearestVertical(focused, key->key() == Qt::Key_Down)) {
            next->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace nav
