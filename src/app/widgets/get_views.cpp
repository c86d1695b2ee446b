/*
 * Puts the application's messages and shared dialogs on screen. install comes first: it records
 * the page host that pop-up messages and dialog parents use, and registers the prompts with the
 * navigator. Messages then go to the host or to the shared app bar controller, depending on the
 * route. The dialogs are built from the same small helpers and delete themselves on closing, so
 * code that runs after a wait or a callback reaches them through guarded pointers.
 */
#include "get_views.h"

#include "app/connection/sync_service.h"
#include "app/database/models/preference_db.h"
#include "app/domain/app_routes.h"
#include "app/widgets/app_bar_controller.h"
#include "app/widgets/system_printers.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/page_host.h"
#include "app/domain/log_categories.h"
#include "platform/widgets/dialog_wait.h"
#include "platform/widgets/item_choice.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

namespace {

// One host for the whole program. The guarded pointer turns null when the host is destroyed, which
// is why its users test it first.
QPointer<nav::PageHost>& host()
{
    static QPointer<nav::PageHost> installed;
    return installed;
}

// An open modal dialog comes first, or the new dialog would lie under one that blocks it. Without
// a host the active window is used, which may be null.
QWidget* dialogParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return host() ? host()->window() : QApplication::activeWindow();
}

// A modal dialog in the window; a click outside never closes a modal dialog.
QDialog* modalDialog(const QString& title)
{
    auto* dialog = new QDialog(dialogParent());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    return dialog;
}

QPushButton* button(const QString& text, bool outlined, QWidget* parent)
{
    auto* pushButton = new QPushButton(text, parent);
    pushButton->setProperty("outlined", outlined);
    // Keeps Enter pressed elsewhere in a dialog from triggering whichever button Qt would pick as
    // the default.
    pushButton->setAutoDefault(false);
    return pushButton;
}

// The bold title over a shared dialog's content.
void addHeading(QDialog* dialog, QVBoxLayout* layout, const QString& title)
{
    auto* heading = new QLabel(title, dialog);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
}

// The buttons centred in one row under the content.
void addButtonRow(QVBoxLayout* layout, const QList<QWidget*>& buttons)
{
    auto* row = new QHBoxLayout();
    row->addStretch();
    for (QWidget* widget : buttons)
        row->addWidget(widget);
    row->addStretch();
    layout->addLayout(row);
}

// The arguments are taken by value because they must live in the coroutine's frame across the
// wait. The order is store, report to the caller, close the dialog.
QCoro::Task<void> storePrinter(POSPrinter printer, GetViews::PrinterResult onResult, QPointer<QDialog> dialog)
{
    bool stored = true;
    try {
        co_await PreferenceDB::instance().putString(Preferences::selectedPrinter, printer.toJsonText());
    } catch (const std::exception& error) {
        qCWarning(lcPrint).noquote() << "The printer cannot be stored:" << error.what();
        stored = false;
    }
    // A printer that was not stored is no choice: the caller would go on with a printer that is
    // gone at the next start.
    if (!stored)
        GetViews::showSnackBar(QStringLiteral("The printer could not be saved"));
    // A failed store is reported like "Close", with false and no printer, so the caller has one
    // path for having no printer.
    if (onResult)
        stored ? onResult(true, printer) : onResult(false, std::nullopt);
    // The user may have closed the dialog while the preference was being written.
    if (dialog)
        dialog->accept();
}

} // namespace

void GetViews::install(nav::PageHost* pageHost)
{
    // Static because the navigator is given its address and goes on using it after install
    // returns.
    static GetViews prompts;
    // A later install replaces the host, so messages follow the window installed last.
    host() = pageHost;
    nav::Navigator::instance().setPrompts(&prompts);
    // The sync service reports through the same messages as the screens; connected once,
    // however many windows are started.
    static const QMetaObject::Connection syncMessages =
        QObject::connect(&SyncService::instance(), &SyncService::userMessage, qApp, &GetViews::showSnackBar);
    Q_UNUSED(syncMessages);
}

QWidget* GetViews::frontWindow()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : QApplication::activeWindow();
}

void GetViews::showSnackBar(const QString& message)
{
    const QString route = nav::Navigator::instance().currentRoute();
    // These two routes get the host's pop-up; without a host the message is dropped here and does
    // not fall through to the app bar.
    if (route == AppRoutes::login || route == AppRoutes::registration) {
        if (host())
            host()->showTopMessage(message, topMessageMs);
        return;
    }
    AppBarController::shared()->setToastMsg(message);
}

void GetViews::showTopMessage(const QString& title, const QString& message)
{
    if (host())
        host()->showTopMessage(message, topMessageMs, title);
}

QPushButton* GetViews::dialogButton(const QString& text, bool outlined)
{
    // Has no parent yet; the layout of the dialog it is added to gives it one. Until then it
    // belongs to the caller.
    return button(text, outlined, nullptr);
}

// Builds the dialog without showing it or connecting its buttons: the caller does both, as
// confirmationDialog does.
QDialog* GetViews::messageDialog(const QString& title, const QString& message, const QList<QPushButton*>& buttons)
{
    QDialog* dialog = modalDialog(title);
    auto* layout = new QVBoxLayout(dialog);
    addHeading(dialog, layout, title);
    auto* text = new QLabel(message, dialog);
    text->setObjectName(QStringLiteral("message"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setMaximumSize(450, 200);
    layout->addWidget(text);
    addButtonRow(layout, QList<QWidget*>(buttons.begin(), buttons.end()));
    return dialog;
}

QDialog* GetViews::confirmationDialog(const QString& title, const QString& message, std::function<void(bool)> onAnswer)
{
    auto* no = dialogButton(QStringLiteral("No"), true);
    auto* yes = dialogButton(QStringLiteral("Yes"), false);
    QDialog* dialog = messageDialog(title, message, {no, yes});
    // Closed first, so a dialog the answer opens is not the one closed. One answer per
    // question: a second Enter or click that reaches the closing dialog is not another Yes.
    const auto answered = std::make_shared<bool>(false);
    // Both buttons hold their own copy of this function, and the shared flag makes the first
    // answer count for both.
    const auto answer = [dialog, onAnswer, answered](bool value) {
        if (*answered)
            return;
        *answered = true;
        // Deletion on close is deferred to the event loop, so the captured values are still alive
        // when onAnswer runs.
        dialog->accept();
        if (onAnswer)
            onAnswer(value);
    };
    QObject::connect(yes, &QPushButton::clicked, dialog, [answer] { answer(true); });
    QObject::connect(no, &QPushButton::clicked, dialog, [answer] { answer(false); });
    dialog->open();
    yes->setFocus();
    return dialog;
}

QCoro::Task<void> GetViews::showReachMaximumUnsynced()
{
    // Guarded because the dialog deletes itself once closed, while this coroutine still holds the
    // pointer.
    QPointer<QDialog> dialog = modalDialog(QStringLiteral("Maximum Unsynced Items Reached"));
    auto* layout = new QVBoxLayout(dialog);
    addHeading(dialog, layout, QStringLiteral("Maximum Unsynced Items Reached"));
    auto* content = new QWidget(dialog);
    content->setFixedSize(300, 200);
    auto* column = new QVBoxLayout(content);
    auto* icon = new QLabel(QStringLiteral("⚠"), content);
    icon->setStyleSheet(QStringLiteral("color: #f44336; font-size: 40px;"));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* text = new QLabel(
        QStringLiteral(
            "You have reached the maximum limit of unsynced items. Please connect to internet to sync data."),
        content);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    layout->addWidget(content);
    auto* later = button(QStringLiteral("Later"), false, dialog);
    auto* sync = button(QStringLiteral("Sync data"), false, dialog);
    addButtonRow(layout, {later, sync});
    QObject::connect(later, &QPushButton::clicked, dialog, &QDialog::accept);
    // The run is awaited with the dialog left open; "Later" closes it once the run has ended.
    QObject::connect(sync, &QPushButton::clicked, dialog, [] { SyncService::instance().syncAndGetAll(); });
    dialog->open();
    sync->setFocus();
    // Keeps the caller waiting until the dialog is closed, by a button or by Escape.
    co_await nav::dialogFinished(dialog);
}

QCoro::Task<bool> GetViews::mayWriteUnsynced(UnsyncedRows kind)
{
    // Awaited from named tasks: with the checks awaited as temporaries in the condition,
    // GCC 12 handed the inner task a wrong handle to this frame and the resume crashed.
    QCoro::Task<bool> counting = UnsyncedLimit::mayWrite(kind);
    const bool allowed = co_await std::move(counting);
    // Under the limit nothing is shown and the caller goes straight on.
    if (allowed)
        co_return true;
    QCoro::Task<void> warning = showReachMaximumUnsynced();
    co_await std::move(warning);
    co_return false;
}

QCoro::Task<void> GetViews::printerDevicesDialog(PrinterResult onResult, std::optional<QList<POSPrinter>> printers)
{
    // A list that is passed is used as it is, even when empty; only a missing one asks for the
    // system's printers.
    const QList<POSPrinter> listed = printers ? *printers : systemPrinters();
    QWidget* parent = dialogParent();
    // A pop-up, so that a click outside it closes it (as a rejection: no callback runs).
    auto* dialog = new QDialog(parent, Qt::Popup);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("selectDevice"));
    dialog->setWindowTitle(QStringLiteral("Select Device"));
    // Handed to the callbacks in place of the raw pointer, since storing a printer may outlast the
    // dialog.
    QPointer<QDialog> guard = dialog;
    auto* layout = new QVBoxLayout(dialog);
    addHeading(dialog, layout, QStringLiteral("Select Device"));
    auto* list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("printers"));
    for (const POSPrinter& printer : listed)
        list->addItem(printer.pickerLine());
    const QSize window = parent ? parent->window()->size() : QSize(800, 600);
    // A wide window gets a list of 40% by 50% of its size, a narrow one the full width and 40% of
    // the height: 1000 by 700 gives 400 by 350, and 500 by 800 gives 500 by 320.
    if (window.width() > 600)
        list->setFixedSize(int(window.width() * 0.4), int(window.height() * 0.5));
    else
        list->setFixedSize(window.width(), int(window.height() * 0.4));
    layout->addWidget(list);
    auto* close = button(QStringLiteral("Close"), true, dialog);
    addButtonRow(layout, {close});
    nav::onItemChosen(list, [listed, onResult, guard](const QModelIndex& index) {
        // The rows were added in the order of `listed`, so the row number is also the printer's
        // index. The dialog stays open until the store has ended.
        storePrinter(listed.at(index.row()), onResult, guard);
    });
    QObject::connect(close, &QPushButton::clicked, dialog, [onResult, guard] {
        // Here the answer comes before the closing, the reverse of confirmationDialog, so onResult
        // runs with this pop-up still open.
        if (onResult)
            onResult(false, std::nullopt);
        if (guard)
            guard->reject();
    });
    // The size must be settled before the frame is centred, or the move would be worked out from
    // the wrong size.
    dialog->adjustSize();
    if (parent) {
        const QWidget* topLevel = parent->window();
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(topLevel->mapToGlobal(topLevel->rect().center()));
        dialog->move(frame.topLeft());
    }
    dialog->show();
    list->setFocus();
    co_await nav::dialogFinished(dialog);
}
