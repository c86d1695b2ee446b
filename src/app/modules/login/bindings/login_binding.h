#pragma once

// Registers the sign-in controller, made at the view's first lookup.
namespace LoginBinding {
void dependencies();
}
