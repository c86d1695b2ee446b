#pragma once

#include "app/utils/label_manager.h"
#include "app/utils/pos_printer.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

// The printers of the system's printing service (CUPS), each with its url, model and name.
QList<POSPrinter> systemPrinters();

// The queue a stored printer names: the one listed with its url (its name breaking a tie),
// else the one called so; none when the printer is gone.
std::optional<QString> printerQueue(const POSPrinter& printer);

// Why a job cannot go to the printer now ("" when it can): gone, stopped or refusing jobs.
QString printerProblem(const POSPrinter& printer);

// Sends the PDF straight to the printer's queue as one job, without a dialog, with the page size
// as the job's media when the queue takes it. Runs off the UI thread; the service is given the
// bytes as it reads them.
QCoro::Task<LabelPrintOutcome> printPdfDirect(POSPrinter printer, LabelPrintJob job);

// Follows the printer's jobs, in the order given, to their ends, off the UI thread: for each job
// "" when it printed, else why not (cancelled, aborted, held, its queue stopped).
QCoro::Task<QStringList> followPrintJobs(POSPrinter printer, QList<int> jobIds);
