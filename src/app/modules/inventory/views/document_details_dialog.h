#pragma once

#include <QCoroTask>
#include <QString>

class HkDialog;

// The dialog "Document Details": one stock document's header and product lines, with what each
// line's production consumed and a button per line that prints the batch's labels. With the
// rights, "Edit" opens the screen that edits a document of its kind and "Delete" deletes it
// after the checks and a question, then offers to move the pieces it left in dispatch or return.
namespace DocumentDetailsDialog {

// Reads the document and opens the dialog over the window (not awaited); a document that is
// missing, deleted or has nothing to show gives the message "Document not found" instead.
// Completes once the dialog is open, with it (null when nothing opened).
QCoro::Task<HkDialog*> getDialog(QString docId);

} // namespace DocumentDetailsDialog
