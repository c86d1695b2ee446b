#pragma once

#include <QCoroTask>
#include <QString>

class HkDialog;

// The dialog "Client Documents": the client's contact card and every document that names it.
namespace ClientDetails {

// Reads the client and its documents, then opens the dialog (not awaited); a client that is
// gone opens nothing. Completes once the dialog is open, with it (null when nothing opened).
QCoro::Task<HkDialog*> getDialog(QString clientId);

} // namespace ClientDetails
