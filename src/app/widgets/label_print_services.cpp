/*
 * Fills the label printer's service callbacks with the desktop's functions; nothing is picked,
 * captured or printed until a callback is called. The capture takes its content by value, and the
 * view built from it keeps its own copy.
 */
#include "label_print_services.h"

#include "app/widgets/get_views.h"
#include "app/widgets/label_capture.h"
#include "app/widgets/label_view.h"
#include "app/widgets/system_printers.h"

LabelPrintServices labelPrintServices()
{
    LabelPrintServices services;
    services.pickPrinter = [](LabelPrintServices::PrinterResult onResult) {
        return GetViews::printerDevicesDialog(std::move(onResult));
    };
    services.printerProblem = &printerProblem;
    services.codeProblem = &labelCodeProblem;
    services.capture = [](LabelContent content) { return captureLabelImage(content); };
    services.print = &printPdfDirect;
    services.followJobs = &followPrintJobs;
    services.showMessage = &GetViews::showSnackBar;
    return services;
}
