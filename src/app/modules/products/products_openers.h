#pragma once

// Installs the product module's screens: the product editor and the product register for the
// drawer's entries, the product details for the dashboard and the registers, the nested product
// editor for other screens' pickers and the add-category dialog for the settings page.
namespace ProductsOpeners {

void installOpeners();

} // namespace ProductsOpeners
