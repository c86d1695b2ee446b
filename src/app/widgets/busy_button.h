#pragma once

#include "platform/state/observable.h"

class QPushButton;

// While `busy` holds, `button` shows a turning sign in place of its text and takes no press:
// the look of an action that is running (see rx::OneRun). The binding ends with the button.
void showBusy(QPushButton* button, const rx::Rx<bool>& busy);
