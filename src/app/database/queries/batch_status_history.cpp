/*
 * Turns a batch's status rows into one stage timeline per piece. The first row fixes the number of
 * pieces and their starting stages; the rows are then taken in list order, unsorted, so that order
 * decides the timeline.
 */
#include "batch_status_history.h"

#include "app/domain/inventory_records/piece_arrays.h"

#include <stdexcept>

InventoryWithListStatus::InventoryWithListStatus(inventory_info batch, product_info batchProduct,
                                                 QList<inventory_status_info> rows)
    : inventory(std::move(batch)), statusList(std::move(rows)), product(std::move(batchProduct))
{
    populateStatusList();
}

void InventoryWithListStatus::populateStatusList()
{
    if (statusList.isEmpty())
        throw std::invalid_argument("A batch history needs at least one status row");
    stageTimeline.clear();
    const inventory_status_info& first = statusList.first();
    for (int stage : PieceArrays::stageIndicesFromJson(first.statesMap))
        stageTimeline.append({QMap<int, QDateTime>{{stage, first.date}}});

    for (const inventory_status_info& row : std::as_const(statusList)) {
        const QList<int> stages = PieceArrays::stageIndicesFromJson(row.statesMap);
        if (stages.size() > stageTimeline.size())
            throw std::invalid_argument("Status row " + row.id.toStdString()
                                        + " holds more pieces than the batch's first row");
        // A row with fewer pieces than the first leaves the timelines of the remaining pieces as
        // they are.
        for (int piece = 0; piece < stages.size(); ++piece) {
            QList<QMap<int, QDateTime>>& changes = stageTimeline[piece];
            // Only the last entry is compared: stages 0, 0, 2, 0 leave the entries 0, 2, 0.
            if (changes.last().firstKey() != stages[piece])
                changes.append({{stages[piece], row.date}});
        }
    }
}
