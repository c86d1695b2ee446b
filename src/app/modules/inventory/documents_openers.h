#pragma once

// Installs the screens for browsing documents for their requests: the document details dialog
// and the batch history.
namespace DocumentsOpeners {
void installOpeners();
} // namespace DocumentsOpeners
