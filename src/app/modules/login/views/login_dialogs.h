#pragma once

#include <QCoroTask>

#include <functional>

class QDialog;

// The two dialogs the sign-in opens over its form; both return once they are open.
namespace LoginDialogs {

// "Another account detected": "No" closes it, "Delete & Restart" closes it and runs
// `deleteAndRestart`.
QDialog* companyChanged(std::function<void()> deleteAndRestart);
// "Email Verification Pending": "Resend email" shows a spinner while `resend` runs and closes
// the dialog when it answers true; "Ok" closes it.
QDialog* emailVerifyPending(std::function<QCoro::Task<bool>()> resend);

} // namespace LoginDialogs
