#pragma once

#include "app/database/unsynced_limit.h"
#include "app/utils/pos_printer.h"
#include "platform/navigation/user_prompts.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <optional>

namespace nav {
class PageHost;
}
class QDialog;
class QPushButton;

// The application's messages and shared dialogs.
class GetViews : public nav::UserPrompts {
public:
    static constexpr int topMessageMs = 3000;

    // Makes the window's host the place of pop-up messages and these prompts the navigator's,
    // and shows the sync service's messages.
    static void install(nav::PageHost* host);

    // On the sign-in and registration screens a pop-up bar at the top; elsewhere the app bar's
    // message row.
    static void showSnackBar(const QString& message);
    // A floating message at the top of the window on every screen, its title in bold above it.
    static void showTopMessage(const QString& title, const QString& message);
    // The window a dialog opens over: the modal dialog on top when there is one, else the
    // active window.
    static QWidget* frontWindow();
    // The yes/no question; returns as soon as it is shown. "Yes" and "No" close it, then answer;
    // Escape closes it without an answer; a click outside does nothing.
    static QDialog* confirmationDialog(const QString& title, const QString& message,
                                       std::function<void(bool)> onAnswer);
    // A modal message under its title with `buttons` centred below; a click outside does
    // nothing, and the buttons decide what closes it.
    static QDialog* messageDialog(const QString& title, const QString& message, const QList<QPushButton*>& buttons);
    // A button of the shared dialogs; outlined for the secondary answer.
    static QPushButton* dialogButton(const QString& text, bool outlined);
    // Completes when the dialog is closed.
    static QCoro::Task<void> showReachMaximumUnsynced();
    // What a screen asks before it writes rows of `kind`: true while it may; else the dialog
    // above is shown, and the answer (false) comes once it is closed.
    static QCoro::Task<bool> mayWriteUnsynced(UnsyncedRows kind);
    // Lists `printers` (by default the system's); a chosen one is stored as the preference
    // selectedPrinter before onResult(true, it); "Close" answers onResult(false, none).
    using PrinterResult = std::function<void(bool, std::optional<POSPrinter>)>;
    static QCoro::Task<void> printerDevicesDialog(PrinterResult onResult,
                                                  std::optional<QList<POSPrinter>> printers = std::nullopt);

    void showMessage(const QString& message) override { showSnackBar(message); }
    void confirm(const QString& title, const QString& message, std::function<void(bool)> onAnswer) override
    {
        confirmationDialog(title, message, std::move(onAnswer));
    }
};
