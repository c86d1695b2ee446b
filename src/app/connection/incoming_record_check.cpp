/*
 * Tries the encoded texts of a server row with the parsers for the stored formats and keeps only
 * the verdict. A parser's std::invalid_argument becomes a TypeError that names the table and the
 * row id.
 */
#include "incoming_record_check.h"

#include "app/database/models/server_record.h"
#include "app/domain/inventory_records/doc_details.h"
#include "app/domain/inventory_records/doc_extras.h"
#include "app/domain/inventory_records/piece_arrays.h"

#include <stdexcept>

namespace IncomingRecordCheck {

namespace {

[[noreturn]] void refuse(const char* collection, const QString& id, const std::string& why)
{
    throw ServerRecord::TypeError(std::string(collection) + " " + id.toStdString() + ": " + why);
}

} // namespace

void check(const inventory_status_info& row)
{
    try {
        const qsizetype pieces = PieceArrays::statesMapFromJson(row.statesMap).size();
        // Tested on its own, since two empty arrays have equal lengths and would pass the
        // comparison below.
        if (pieces == 0)
            refuse("inventory_status_info", row.id, "no pieces");
        if (pieces > PieceArrays::maxPieces)
            refuse("inventory_status_info", row.id, "more pieces than a batch holds");
        // Three stages with two values are refused, as the third piece would have no measure.
        if (PieceArrays::unitValueFromJson(row.unitValue).size() != pieces)
            refuse("inventory_status_info", row.id, "unitValue and statesMap differ in length");
    } catch (const std::invalid_argument& error) {
        refuse("inventory_status_info", row.id, error.what());
    }
}

void check(const inventory_doc_info& row)
{
    try {
        // Parsed only for the exception; an absent text is accepted.
        if (row.details)
            DocDetails::fromJson(*row.details);
        if (row.extras)
            DocExtras::fromJson(*row.extras);
    } catch (const std::invalid_argument& error) {
        refuse("inventory_doc_info", row.id, error.what());
    }
}

} // namespace IncomingRecordCheck
