#pragma once

// Installs the product module's screens: the product editor for the drawer's entries, and the
// product-specific tiles of the settings page.
namespace ProductsOpeners {

void installOpeners();

} // namespace ProductsOpeners
