#pragma once

class QLineEdit;
class QWidget;

// Moves the keyboard focus to the control a Tab from `widget` reaches.
void focusNext(QWidget* widget);

// Once the dialog now closing is gone, gives the keyboard to `target` (or, with `next`, to the
// control a Tab from it reaches). A closed dialog may leave no window active (no window manager,
// the offscreen platform): the target's window is activated first, or the keys reach nothing.
void focusWhenDialogCloses(QWidget* target, bool next);

// Enter in the field moves on as Tab does, once the field would take the text (a validator
// that refuses it keeps the focus where it is, as it keeps the text from being entered).
void enterMovesOn(QLineEdit* edit);

// Enter in the control moves on as Tab does, before the control sees the key: for a control
// that does something else with Enter of its own (a date field, a menu).
void enterAlwaysMovesOn(QWidget* widget);
