#pragma once

#include "app/database/schema/inventory_status_info.h"
#include "app/domain/constants.h"

// What a document type counts of one status row.
namespace InventoryStatusInfoExtended {

// The summed measure (default unit) of the pieces the type counts: outward the dispatched
// pieces, returnDoc the returned ones, internal every piece at neither, inward every piece.
// Fails with std::invalid_argument when the row's arrays do not read.
double countItems(const inventory_status_info& row, DocTypes type);

} // namespace InventoryStatusInfoExtended
