#pragma once

#include "app/utils/pos_printer.h"

#include <QList>

// The printers of the system's printing service (CUPS), each with its url, model and name.
QList<POSPrinter> systemPrinters();
