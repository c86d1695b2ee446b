#pragma once

#include <QObject>

class QWidget;

namespace nav {

// The keyboard rules of the whole application: Enter and keypad Enter press the focused
// button, Arrow Down and Up move the focus to the nearest control below or above (text fields
// keep their arrows). Tab, Shift+Tab and Space are the toolkit's own.
class FocusKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The focusable control nearest below (down) or above `from` in its window, or null.
    static QWidget* nearestVertical(QWidget* from, bool down);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace nav
