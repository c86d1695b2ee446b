#pragma once

#include "app/utils/label_manager.h"

// The label printer's services on this desktop: the shared printer picker, the off-screen
// label capture, direct CUPS printing and the pop-up messages.
LabelPrintServices labelPrintServices();
