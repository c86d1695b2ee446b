#pragma once

#include "app/database/queries/batch_status_history.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// The search of the batch history, free of any screen.
namespace BatchHistorySearch {

// The batch number a typed text means: a piece code (a last part of digits after "-") gives its
// batch number, any other text is taken whole.
QString batchNumberOf(const QString& typed);

// What a search finds.
struct Outcome {
    // The batch with its product and every piece's timeline, each sorted by date; none when no
    // batch has the number or its product is missing.
    std::optional<InventoryWithListStatus> history;
    // False when the batch's status rows are missing or cannot be read: what is shown stays.
    bool readable = true;
};

QCoro::Task<Outcome> search(QString batchNumber);

inline QString noDataFor(const QString& batchNumber)
{
    return QStringLiteral("No data found for ") + batchNumber;
}

} // namespace BatchHistorySearch
