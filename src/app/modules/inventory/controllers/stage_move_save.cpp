/*
 * Guards the start of a save in two steps. refusal() checks the date and the rights and hands its
 * text back without showing it; prepare() has the engine work out the rows, shows any failure
 * itself and returns nullopt, so its caller has nothing more to say.
 */
#include "stage_move_save.h"

#include "app/modules/inventory/controllers/stage_move_texts.h"
#include "app/utils/document_manager.h"
#include "app/utils/document_messages.h"
#include "app/connection/user_access.h"
#include "platform/core/clock.h"
#include "platform/navigation/navigator.h"
#include "app/domain/log_categories.h"

namespace StageMoveSave {

namespace {

void showMessage(const QString& message)
{
    nav::Navigator::instance().prompts().showMessage(message);
}

} // namespace

std::optional<QString> refusal(const MoveDate& date, const QString& afterLimitMessage, const QList<Target>& targets,
                               bool writesDocument)
{
    if (date.blocksSave())
        return date.problem(afterLimitMessage);
    // A document cannot be dated after today, whether it is new or moves pieces.
    if (writesDocument && date.value() > Clock::now())
        return DocumentMessages::dateInFuture;
    // The first target without the right names the refusal; an empty list passes.
    for (const Target& target : targets) {
        if (!PermissionsManager::checkStageAccess(target.stage))
            return StageMoveTexts::noRight(target.name);
    }
    return std::nullopt;
}

QCoro::Task<std::optional<StockUpdateResponse>> prepare(StockUpdateData move,
                                                        std::function<QCoro::Task<bool>()> mayWrite)
{
    StockUpdateResponse prepared;
    DocumentManager engine;
    try {
        // An exception ends here as a logged warning and a general message, so callers only have
        // to test for nullopt.
        prepared = co_await engine.prepareInventoryForStockUpdate(std::move(move));
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "prepare stage move:" << error.what();
        showMessage(StageMoveTexts::saveFailed);
        co_return std::nullopt;
    }
    if (!prepared.success) {
        showMessage(prepared.message);
        co_return std::nullopt;
    }
    // Named, not a temporary inside the co_await: GCC 12 frees such a temporary twice.
    QCoro::Task<bool> allowed = mayWrite();
    // Asked only after the engine has agreed, so a move it refuses raises no question about the
    // limit.
    if (!co_await std::move(allowed))
        co_return std::nullopt;
    co_return prepared;
}

} // namespace StageMoveSave
