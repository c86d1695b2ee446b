#pragma once

#include "app/database/schema/inventory_status_info.h"
#include "platform/sql/connection.h"

#include <QList>
#include <QString>

// The give-back of a batch's productions, on the worker inside a caller's transaction: the
// document deletion writes it with its own statements, the engine offers it as a task.
namespace ReverseBoM {
// The note of a give-back row; the row names only itself as its parent.
inline const QString note = QStringLiteral("Reverse BoM");

// The new status rows that give back to the material batches what the productions of the batch
// `batchId` consumed. `prepared` holds reversal rows already made by the same deletion and not
// yet written: a material batch's reversal starts from the last of them, so every give-back adds up.
QList<inventory_status_info> calculate(sql::Connection& c, const QString& batchId,
                                       const QList<inventory_status_info>& prepared = {});
} // namespace ReverseBoM
