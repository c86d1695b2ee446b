#pragma once

#include "platform/state/observable.h"

class BusyIndicator;
class QPushButton;

// While `busy` holds, `button` shows a turning sign in place of its text and takes no press:
// the look of an action that is running (see rx::OneRun). The binding ends with the button.
void showBusy(QPushButton* button, const rx::Rx<bool>& busy);
// The sign alone, hidden, in the middle of `button`, which keeps room for it and for its text:
// for a button whose busy state no observable holds.
BusyIndicator* placeBusySign(QPushButton* button);
