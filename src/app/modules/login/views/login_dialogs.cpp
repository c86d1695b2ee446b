/*
 * Builds the two message dialogs of the sign-in and wires their buttons to actions passed in by
 * the caller, so nothing here knows the controller. Both are opened without blocking and returned
 * to the caller. The resend action is a coroutine: the button turns busy, the request runs while
 * the dialog stays usable, and the answer either closes the dialog or makes the button ready
 * again.
 */
#include "login_dialogs.h"

#include "app/widgets/busy_button.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/get_views.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace LoginDialogs {

QDialog* companyChanged(std::function<void()> deleteAndRestart)
{
    auto* no = GetViews::dialogButton(QStringLiteral("No"), true);
    auto* wipe = GetViews::dialogButton(QStringLiteral("Delete & Restart"), false);
    wipe->setStyleSheet(QStringLiteral(
        "QPushButton { background: #d32f2f; color: white; border: none; border-radius: 4px; padding: 8px 16px; }"));
    QDialog* dialog =
        GetViews::messageDialog(QStringLiteral("Another account detected"),
                                QStringLiteral("There is another account data detected on your system\nUpon login with "
                                               "new account, previous account data will be "
                                               "earsed from your local system.\nThis action requires App to be "
                                               "restarted; are you sure you want to continue?"),
                                {no, wipe});
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    // Closed first: what follows may ask its own question, and "No" there leaves the form.
    QObject::connect(wipe, &QPushButton::clicked, dialog, [dialog, deleteAndRestart] {
        dialog->accept();
        deleteAndRestart();
    });
    dialog->open();
    // The focus starts on the choice that deletes nothing.
    no->setFocus();
    return dialog;
}

namespace {

// The dialog can be closed with "Ok" while the request runs, hence the guarded pointers, tested
// after the wait. `resend` is taken by value so that the callable and its captures live in this
// coroutine until the request ends.
QCoro::Task<void> runResend(QPointer<QDialog> dialog, QPointer<QPushButton> button,
                            std::function<QCoro::Task<bool>()> resend)
{
    const bool sent = co_await resend();
    if (!dialog)
        co_return;
    if (sent) {
        dialog->accept();
        co_return;
    }
    // Only a failed request gets here: text, flag and spinner must all be put back, or the button
    // would stay blank and keep ignoring clicks.
    if (button) {
        button->setText(QStringLiteral("Resend email"));
        button->setProperty("busy", false);
        if (auto* spinner = button->findChild<BusyIndicator*>())
            spinner->hide();
    }
}

} // namespace

QDialog* emailVerifyPending(std::function<QCoro::Task<bool>()> resend)
{
    auto* again = GetViews::dialogButton(QStringLiteral("Resend email"), true);
    auto* ok = GetViews::dialogButton(QStringLiteral("Ok"), false);
    QDialog* dialog =
        GetViews::messageDialog(QStringLiteral("Email Verification Pending"),
                                QStringLiteral("Please verify your email address to continue. A verification email has "
                                               "been sent to your email address. Please "
                                               "click on the link in the email to verify your email address. If you "
                                               "did not receive the email, please click on "
                                               "the resend email button."),
                                {again, ok});
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // A turning sign in place of the text while the request runs.
    BusyIndicator* spinner = placeBusySign(again);
    QObject::connect(again, &QPushButton::clicked, dialog, [dialog, again, spinner, resend] {
        // The property is the guard against a second request, as the button itself stays enabled.
        // It is set before the coroutine starts, so a double click sends one e-mail.
        if (again->property("busy").toBool())
            return;
        again->setProperty("busy", true);
        again->setText(QString());
        spinner->show();
        // Not awaited: the click handler returns at once and the coroutine finishes from the event
        // loop.
        runResend(dialog, again, resend);
    });
    dialog->open();
    ok->setFocus();
    return dialog;
}

} // namespace LoginDialogs
