#pragma once

#include "app/database/schema/inventory_status_info.h"
#include "platform/sql/connection.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// The inventory engine: prepares the rows of documents, moves and consumptions, and never
// writes them. Made per use; keeps no state.
class DocumentManager {
public:
    // The new status rows that give back to the material batches what the productions of the
    // batch `batchId` consumed: one per consumption row, in history order.
    QCoro::Task<QList<inventory_status_info>> calculateReverseBoM(QString batchId);

    // The same on the worker, inside a caller's transaction. `prepared` holds reversal rows
    // already made by the same deletion and not yet written: a material batch's reversal
    // starts from the last of them, so every give-back adds up.
    static QList<inventory_status_info> calculateReverseBoM(sql::Connection& c, const QString& batchId,
                                                            const QList<inventory_status_info>& prepared = {});
};
