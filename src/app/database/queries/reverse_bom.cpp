#include "reverse_bom.h"

#include "app/database/models/inventory_status_db.h"
#include "app/domain/inventory_records/piece_arrays.h"
#include "app/domain/record_codes.h"
#include "platform/core/clock.h"

#include <algorithm>
#include <stdexcept>

using Row = inventory_status_info;

namespace {

// The newest of `rows` that belongs to the batch.
std::optional<Row> lastOfBatch(const QList<Row>& rows, const QString& batchId)
{
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (it->inventoryId == batchId)
            return *it;
    }
    return std::nullopt;
}

// The latest snapshot plus what `consumption` took from each piece (`previous` minus it).
// A used-up piece that gets something back is in stock again.
Row giveBack(const Row& latest, const Row& previous, const Row& consumption)
{
    QList<Stages> stages = PieceArrays::statesMapFromJson(latest.statesMap);
    QList<double> measures = PieceArrays::unitValueFromJson(latest.unitValue);
    const QList<double> before = PieceArrays::unitValueFromJson(previous.unitValue);
    const QList<double> after = PieceArrays::unitValueFromJson(consumption.unitValue);
    if (stages.size() != measures.size() || before.size() != measures.size() || after.size() != measures.size())
        throw std::invalid_argument("The status rows of batch " + latest.inventoryId.toStdString()
                                    + " do not hold the same number of pieces");

    for (qsizetype i = 0; i < measures.size(); ++i) {
        const double taken = before[i] - after[i];
        // Stored measures are hundredths; rounding the sum only drops the error of the double
        // arithmetic, so a full give-back restores the very measure.
        measures[i] = PieceArrays::roundMeasure(measures[i] + taken);
        if (stages[i] == Stages::purchaseUsed && taken > 0)
            stages[i] = Stages::purchaseStock;
    }
    Row row = latest;
    row.statesMap = PieceArrays::statesMapToJson(stages);
    row.unitValue = PieceArrays::unitValueToJson(measures);
    row.used = latest.used - (consumption.used - previous.used);
    return row;
}

} // namespace

QList<Row> ReverseBoM::calculate(sql::Connection& c, const QString& batchId, const QList<Row>& prepared)
{
    const QDateTime now = Clock::now();
    QList<Row> reversals;
    for (const Row& consumption : InventoryStatusDB::getBoMInventoryStatus(c, batchId)) {
        const QString material = consumption.inventoryId;
        std::optional<Row> latest = lastOfBatch(reversals, material);
        if (!latest)
            latest = lastOfBatch(prepared, material);
        if (!latest)
            latest = InventoryStatusDB::getLatestInventoryStatusByInventoryId(c, material);
        const Row base = latest.value_or(consumption);

        const auto previous = InventoryStatusDB::getPrevInventoryStatusInHistory(c, consumption.id, material);
        Row reversal = previous ? giveBack(base, *previous, consumption) : base;
        reversal.id = RecordCodes::generateRandomString();
        reversal.parentStatusId = reversal.id;
        reversal.note = ReverseBoM::note;
        // Now, but always after the batch's newest row, so the reversal is the batch's current
        // state and several reversals of one batch keep their order (dates are whole seconds).
        reversal.date = std::max(now, base.date.addSecs(1));
        reversal.action = enumIndex(ActionTypes::create);
        reversals.append(reversal);
    }
    return reversals;
}
