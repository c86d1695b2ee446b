/*
 * Connects the stage-move screens to their page through callbacks, so the controller can close the
 * page, show messages and ask for batches without holding a widget. The page is held by a guarded
 * pointer, as a hook may run after it is gone. The helpers word the leave question and turn
 * scanner input into commits.
 */
#include "stage_move_wiring.h"

#include "app/modules/inventory/controllers/stage_move_hooks.h"
#include "app/modules/inventory/views/batch_selection_dialog.h"
#include "app/widgets/get_views.h"
#include "platform/navigation/navigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace StageMoveWiring {

void installHooks(StageMoveHooks& hooks, QWidget* page)
{
    const QPointer<QWidget> self = page;
    hooks.closeScreen = [self] {
        QTimer::singleShot(0, qApp, [self] {
            nav::Navigator::instance().close(self);
        });
    };
    hooks.sayOnScreen = [self](const QString& message) {
        if (self)
            nav::Navigator::instance().prompts().showMessage(message);
    };
    hooks.mayWriteStatuses = [] { return GetViews::mayWriteUnsynced(UnsyncedRows::statuses); };
    hooks.askBillOfMaterialBatches = [self](product_info product, QDateTime at, double pieces) {
        return showBatchSelectionDialog(std::move(product), std::move(at), pieces, self);
    };
}

std::optional<nav::LeaveCheck::Question> leaveQuestion(qsizetype rows)
{
    if (rows == 0)
        return std::nullopt;
    return nav::LeaveCheck::Question{QStringLiteral("Unsaved Rows"),
                                     QStringLiteral("The %1 rows on this screen are not saved. Leave and drop them?")
                                         .arg(rows)};
}

void commitCodes(QLineEdit* scanner, std::function<void(const QString& code)> commit)
{
    // Clearing comes before the commit: if the commit opens a dialog and the field loses focus,
    // editingFinished may come again, finds no text and returns, so one scan isn't committed
    // twice.
    QObject::connect(scanner, &QLineEdit::editingFinished, scanner, [scanner, commit = std::move(commit)] {
        const QString code = scanner->text();
        if (code.isEmpty())
            return;
        scanner->clear();
        commit(code);
    });
}

} // namespace StageMoveWiring
