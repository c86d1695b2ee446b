/*
 * Turns typed text into a batch number and reads that batch's history with each timeline in date
 * order; a failed read comes back as an unreadable outcome, not as an exception.
 */
#include "batch_history_search.h"

#include "app/database/models/inventory_db.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

namespace BatchHistorySearch {

QString batchNumberOf(const QString& typed)
{
    QStringList parts = typed.split(QLatin1Char('-'));
    bool isNumber = false;
    // "B-12-3" gives "B-12" and "B-x" stays whole. A last part too large for an int fails the
    // conversion and stays too.
    if (parts.size() >= 2) {
        (void)parts.last().toInt(&isNumber);
        if (isNumber) {
            parts.removeLast();
            return parts.join(QLatin1Char('-'));
        }
    }
    return typed;
}

QCoro::Task<Outcome> search(QString batchNumber)
{
    Outcome outcome;
    try {
        outcome.history = co_await InventoryDB::instance().getBatchStatusHistory(batchNumber);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "The history of batch" << batchNumber << "cannot be read:" << error.what();
        outcome.readable = false;
        co_return outcome;
    }
    // Each map is compared by the date under its smallest key, so it must hold at least one entry.
    if (outcome.history) {
        // Entries of one date keep the order the history gave them.
        for (QList<QMap<int, QDateTime>>& entries : outcome.history->stageTimeline)
            std::stable_sort(
                entries.begin(), entries.end(),
                [](const QMap<int, QDateTime>& a, const QMap<int, QDateTime>& b) { return a.first() < b.first(); });
    }
    co_return outcome;
}

} // namespace BatchHistorySearch
