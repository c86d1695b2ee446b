#pragma once

// Registers the users screen's controller, made at the view's first lookup.
namespace UsersBinding {
void dependencies();
}
