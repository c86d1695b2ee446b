/*
 * Counts a batch's pieces by stage, decoding the stage array anew at each call, and writes the
 * batch as JSON.
 */
#include "dashboard_batch_item.h"

#include "app/domain/inventory_records/piece_arrays.h"

#include <algorithm>

int DashboardBatchItemByStage::countStage(Stages stage) const
{
    return countStages({stage});
}

int DashboardBatchItemByStage::countStages(const QList<Stages>& stages) const
{
    const QList<int> pieces = PieceArrays::stageIndicesFromJson(statusMap);
    // A piece counts once even if `stages` names its stage twice; an empty list counts nothing.
    return int(std::count_if(pieces.begin(), pieces.end(), [&](int index) {
        return std::any_of(stages.begin(), stages.end(), [index](Stages s) { return enumIndex(s) == index; });
    }));
}

QJsonObject DashboardBatchItemByStage::toJson() const
{
    return QJsonObject{{QStringLiteral("batch_no"), batchNo},
                       {QStringLiteral("date"), date.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("status_map"), statusMap}};
}
