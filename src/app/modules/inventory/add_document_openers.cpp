#include "add_document_openers.h"

#include "app/modules/inventory/views/add_doc.h"
#include "app/widgets/screen_requests.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/opener.h"

namespace AddDocumentOpeners {

void installOpeners()
{
    // A drawer entry takes the current page's place (the home page below stays); "Close" and a
    // save go back to the page beneath.
    nav::Opener<AddDocumentRequest>::install([](const AddDocumentRequest& request, nav::Placement placement) {
        const std::optional<QString> docId =
            request.editDocumentId.isEmpty() ? std::nullopt : std::optional<QString>(request.editDocumentId);
        nav::Navigator::instance().open(
            placement, [request, docId] { return new AddDoc(docId, request.docType, request.mode); },
            request.placeholder().title);
    });
}

} // namespace AddDocumentOpeners
