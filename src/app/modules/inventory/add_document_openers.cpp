#include "add_document_openers.h"

#include "app/modules/inventory/views/add_doc.h"
#include "app/widgets/screen_requests.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/opener.h"

namespace AddDocumentOpeners {

void installOpeners()
{
    // Always on top of the page it was opened from: "Close" and a save go back there.
    nav::Opener<AddDocumentRequest>::install([](const AddDocumentRequest& request, nav::Placement) {
        const std::optional<QString> docId =
            request.editDocumentId.isEmpty() ? std::nullopt : std::optional<QString>(request.editDocumentId);
        nav::Navigator::instance().push([request, docId] { return new AddDoc(docId, request.docType, request.mode); },
                                        request.placeholder().title);
    });
}

} // namespace AddDocumentOpeners
