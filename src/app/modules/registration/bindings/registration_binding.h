#pragma once

// Registers the owner registration's controller, made at the view's first lookup.
namespace RegistrationBinding {
void dependencies();
}
