/*
 * Ties two request types to their dialogs, so the code that sends a request does not need to
 * include the dialog's header. The placement is ignored, since both open as dialogs and not as
 * pages.
 */
#include "documents_openers.h"

#include "app/modules/inventory/views/batch_history.h"
#include "app/modules/inventory/views/document_details_dialog.h"
#include "app/widgets/screen_requests.h"
#include "platform/navigation/opener.h"

namespace DocumentsOpeners {

void installOpeners()
{
    nav::Opener<DocumentDetailsRequest>::install(
        [](const DocumentDetailsRequest& request, nav::Placement) { DocumentDetailsDialog::getDialog(request.docId); });
    nav::Opener<BatchHistoryRequest>::install(
        [](const BatchHistoryRequest& request, nav::Placement) { BatchHistory::getDialog(request.batchNumber); });
}

} // namespace DocumentsOpeners
