#pragma once

// Installs the screens of the clients module for their requests: the client editor, the client's
// documents and the two registers.
namespace ClientsOpeners {
void installOpeners();
} // namespace ClientsOpeners
