#pragma once

// Registers the settings page's controller, made at the page's first lookup.
namespace SettingsBinding {
void dependencies();
}
