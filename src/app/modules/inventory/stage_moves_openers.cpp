#include "stage_moves_openers.h"

#include "app/modules/inventory/views/inventory_batch_update.h"
#include "app/modules/inventory/views/inventory_states_view.h"
#include "app/widgets/screen_requests.h"
#include "platform/navigation/opener.h"

namespace StageMovesOpeners {

void installOpeners()
{
    // Both screens are pages pushed over the one they were opened from, whatever the caller asks:
    // "Close" and a save go back there, which a page that replaced its opener could not.
    nav::Opener<StageMoveRequest>::install([](const StageMoveRequest& request, nav::Placement) {
        StageMoveArgs args{request.type, request.target, request.fromStages, request.batchSeqList, std::nullopt};
        if (!request.editDocumentId.isEmpty())
            args.docId = request.editDocumentId;
        InventoryStatesView::open(args);
    });
    nav::Opener<BatchUpdateRequest>::install([](const BatchUpdateRequest& request, nav::Placement) {
        BatchUpdateArgs args{request.type, std::nullopt, request.batchSeqList, request.fromStage};
        if (!request.batchNo.isEmpty())
            args.batchNo = request.batchNo;
        InventoryBatchUpdate::open(args);
    });
}

} // namespace StageMovesOpeners
