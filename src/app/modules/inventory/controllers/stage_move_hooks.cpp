/*
 * Gives every hook a callable default, so a controller can call any of them without testing for an
 * empty std::function, which would throw; a page assigns its own over them. The default batch
 * question answers nullopt, the same as a cancelled dialog.
 */
#include "stage_move_hooks.h"

#include "app/connection/sync_service.h"
#include "app/database/unsynced_limit.h"
#include "platform/navigation/navigator.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QCoreApplication>

StageMoveHooks::StageMoveHooks()
    : closeScreen([] {}),
      sayOnScreen([](const QString& message) { nav::Navigator::instance().prompts().showMessage(message); }),
      // The push runs on its own; its failures are the sync service's to report.
      startInventoryPush([] {
          rx::runLogged(SyncService::instance().syncInventory(), rx::LogError{lcSync, "inventory push:"});
      }),
      mayWriteStatuses([] { return UnsyncedLimit::mayWrite(UnsyncedRows::statuses); }),
      askBillOfMaterialBatches(
          [](product_info, QDateTime, double) -> QCoro::Task<std::optional<QList<BillOfMaterialItemForUI>>> {
              co_return std::nullopt;
          })
{
}
