#pragma once

// Installs the add-document screen as the opener of AddDocumentRequest.
namespace AddDocumentOpeners {
void installOpeners();
}
