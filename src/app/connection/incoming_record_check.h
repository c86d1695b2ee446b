#pragma once

#include "app/database/schema/tables.h"

// What the stored formats ask of a row from the server beyond the types of its fields: a row
// that fails would break every reader of its table (the stock statistics of a product among
// them), so it is never stored. Each check fails with ServerRecord::TypeError.
namespace IncomingRecordCheck {

// Rows of the other tables carry no encoded text.
template <class R>
void check(const R&)
{
}

// `statesMap` an array of stage indices and `unitValue` one of numbers, one element per piece
// in both, at least one piece and at most the pieces of a batch (PieceArrays::maxPieces).
void check(const inventory_status_info& row);
// `details` and `extras`, when present, in their JSON forms.
void check(const inventory_doc_info& row);

} // namespace IncomingRecordCheck
