#include "stage_moves_openers.h"

#include "app/modules/inventory/views/inventory_batch_update.h"
#include "app/modules/inventory/views/inventory_states_view.h"
#include "app/widgets/screen_requests.h"
#include "platform/navigation/opener.h"

namespace StageMovesOpeners {

void installOpeners()
{
    // A drawer entry takes the current page's place (the home page below stays); "Close" and a
    // save go back to the page beneath.
    nav::Opener<StageMoveRequest>::install([](const StageMoveRequest& request, nav::Placement placement) {
        StageMoveArgs args{request.type, request.target, request.fromStages, request.batchSeqList, std::nullopt};
        if (!request.editDocumentId.isEmpty())
            args.docId = request.editDocumentId;
        InventoryStatesView::open(args, placement);
    });
    nav::Opener<BatchUpdateRequest>::install([](const BatchUpdateRequest& request, nav::Placement placement) {
        BatchUpdateArgs args{request.type, std::nullopt, request.batchSeqList, request.fromStage};
        if (!request.batchNo.isEmpty())
            args.batchNo = request.batchNo;
        InventoryBatchUpdate::open(args, placement);
    });
}

} // namespace StageMovesOpeners
