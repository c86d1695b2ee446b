#pragma once

// Installs the screens of the reports module for their requests: the product stock register and
// the two challan registers.
namespace ReportsOpeners {
void installOpeners();
} // namespace ReportsOpeners
