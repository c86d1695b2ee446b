#pragma once

// Installs the product module's screens: the product editor and the product register for the
// drawer's entries, the product details for the dashboard and the registers, and the
// product-specific tiles of the settings page.
namespace ProductsOpeners {

void installOpeners();

} // namespace ProductsOpeners
