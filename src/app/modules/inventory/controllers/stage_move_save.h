#pragma once

#include "app/modules/inventory/controllers/move_date.h"
#include "app/utils/inventory_records/stock_update_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The opening that every save of a stage move goes through, whichever screen listed the pieces:
// the checks before anything is prepared, then the engine's preparation and the unsynced limit.
// Whatever stops the save has been told to the user; the screen keeps its rows and fields.
namespace StageMoveSave {

// A stage the rows move pieces to, with the name the user knows it by.
struct Target {
    Stages stage = Stages::none;
    QString name;
};

// Why the save may not start, none when it may: the date text names no day or lies after the
// upper limit (the screen words that limit, as under its field), a document would be dated after
// now, or the user has no right to move stock to one of `targets`.
std::optional<QString> refusal(const MoveDate& date, const QString& afterLimitMessage, const QList<Target>& targets,
                               bool writesDocument = false);

// The engine's rows for the move, when it agrees and `mayWrite` lets them be written; none
// otherwise, once the engine's refusal (or the failure to prepare) has been shown.
QCoro::Task<std::optional<StockUpdateResponse>> prepare(StockUpdateData move,
                                                        std::function<QCoro::Task<bool>()> mayWrite);

} // namespace StageMoveSave
