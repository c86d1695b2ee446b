/*
 * Reads the table names out of column constraints and sorts tables into pull waves. waves goes
 * round by round: it picks the waiting tables whose references are already met, then counts them
 * as pulled for the next round.
 */
#include "pull_order.h"

#include "app/connection/synced_table.h"

#include <QRegularExpression>

namespace PullOrder {

QStringList referencedTables(const QStringList& constraints)
{
    // Anchored at the start: a constraint that opens with other words before REFERENCES yields no
    // table. The quotes around the name are optional and not captured.
    static const QRegularExpression reference(QStringLiteral("^\\s*REFERENCES\\s+\"?(\\w+)\"?"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (const QString& constraint : constraints) {
        const QRegularExpressionMatch match = reference.match(constraint);
        if (match.hasMatch() && !tables.contains(match.captured(1)))
            tables << match.captured(1);
    }
    return tables;
}

QList<QList<const SyncedTable*>> waves(const QList<const SyncedTable*>& tables)
{
    QList<QList<const SyncedTable*>> out;
    QList<const SyncedTable*> waiting = tables;
    const auto inArea = [&](const QString& localTable) {
        for (const SyncedTable* table : tables)
            if (table->localTable == localTable)
                return true;
        return false;
    };
    QStringList pulled;
    while (!waiting.isEmpty()) {
        QList<const SyncedTable*> wave;
        for (const SyncedTable* table : std::as_const(waiting)) {
            // A table's reference to itself or to a table outside `tables` must not hold it back,
            // since no later round would ever meet it.
            const bool ready = std::all_of(table->refersTo.begin(), table->refersTo.end(), [&](const QString& other) {
                return other == table->localTable || !inArea(other) || pulled.contains(other);
            });
            if (ready)
                wave << table;
        }
        // In a cycle no table is ready; without this pick `waiting` would never shrink and the
        // loop would not end.
        if (wave.isEmpty())
            wave << waiting.first();
        for (const SyncedTable* table : std::as_const(wave)) {
            waiting.removeOne(table);
            pulled << table->localTable;
        }
        out << wave;
    }
    return out;
}

} // namespace PullOrder
