#pragma once

// Installs the settings module's screens that other modules open: the company dialog for the
// sign-in of an owner whose company is not registered yet, and the new batch specification
// schema for the batch maker.
namespace SettingsOpeners {

void installOpeners();

} // namespace SettingsOpeners
