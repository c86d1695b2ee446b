/*
 * Parses a status row's measures and stage indices into two parallel lists and adds up the
 * measures whose stage passes the document type's test.
 */
#include "inventory_status_info_extended.h"

#include "app/domain/inventory_records/piece_arrays.h"

namespace InventoryStatusInfoExtended {

double countItems(const inventory_status_info& row, DocTypes type)
{
    const QList<double> measures = PieceArrays::unitValueFromJson(row.unitValue);
    const QList<int> stages = PieceArrays::stageIndicesFromJson(row.statesMap);
    const int dispatched = enumIndex(Stages::saleDispatch);
    const int returned = enumIndex(Stages::saleReturn);
    auto counts = [&](int stage) {
        switch (type) {
        case DocTypes::outward:
            return stage == dispatched;
        case DocTypes::returnDoc:
            return stage == returned;
        case DocTypes::internal:
            return stage != dispatched && stage != returned;
        case DocTypes::inward:
            return true;
        }
        // Reached only by a type outside the four cases; it counts no piece, so the sum stays 0.
        return false;
    };
    double sum = 0;
    // Index i is one piece in both lists; entries beyond the shorter list are ignored. Measures 2
    // and 3 at saleDispatch and saleReturn give 2 for outward, 0 for internal, 5 for inward.
    for (qsizetype i = 0; i < stages.size() && i < measures.size(); ++i) {
        if (counts(stages[i]))
            sum += measures[i];
    }
    return sum;
}

} // namespace InventoryStatusInfoExtended
