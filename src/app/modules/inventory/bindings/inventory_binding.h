#pragma once

// The route's registrations: the document list's controller, made at its first lookup.
namespace InventoryBinding {
void dependencies();
}
