/*
 * Merges a batch's stored rows with the rows prepared so far into one sorted list, which the two
 * time queries then read from its newest end. The list is built anew on each call, so a query sees
 * what prepare was given before it. Both queries depend on the sort order and split the batch at
 * the same instant: a row dated exactly then belongs to atOrBefore.
 */
#include "status_history.h"

#include "app/database/models/inventory_status_db.h"

#include <algorithm>

using Row = inventory_status_info;

QList<Row> StatusHistory::rowsOf(const QString& batchId) const
{
    struct Placed {
        Row row;
        qsizetype position;
    };
    QList<Placed> placed;
    const QList<Row> stored = InventoryStatusDB::getInventoryStatusByInventoryId(m_c, batchId);
    // Walked backwards, so the position that settles ties runs opposite to the order of the query.
    for (auto it = stored.crbegin(); it != stored.crend(); ++it)
        placed.append({*it, placed.size()});
    for (const Row& row : m_prepared) {
        if (row.inventoryId != batchId)
            continue;
        auto known = std::find_if(placed.begin(), placed.end(), [&](const Placed& p) { return p.row.id == row.id; });
        // A rewritten row keeps its position for ties but is sorted by its new date.
        if (known != placed.end())
            known->row = row;
        else
            placed.append({row, placed.size()});
    }
    // StatusRowOrder in C++: a prepared row comes after the stored ones, as it will be stored.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.row.date != b.row.date)
            return a.row.date < b.row.date;
        if (a.row.used != b.row.used)
            return a.row.used < b.row.used;
        return a.position < b.position;
    });
    QList<Row> rows;
    rows.reserve(placed.size());
    for (const Placed& p : placed)
        rows.append(p.row);
    return rows;
}

std::optional<Row> StatusHistory::atOrBefore(const QString& batchId, const QDateTime& time) const
{
    const QList<Row> rows = rowsOf(batchId);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (it->date <= time)
            return *it;
    }
    return std::nullopt;
}

QList<Row> StatusHistory::after(const QString& batchId, const QDateTime& time) const
{
    QList<Row> later;
    const QList<Row> rows = rowsOf(batchId);
    // Ends at the first row that is not later, as the sort leaves no later date beyond it.
    for (auto it = rows.crbegin(); it != rows.crend() && it->date > time; ++it)
        later.append(*it);
    return later;
}

void StatusHistory::prepare(const QList<Row>& rows)
{
    for (const Row& row : rows) {
        // Replacing by id keeps one entry per row, so preparing the same id twice leaves the later
        // version.
        auto known = std::find_if(m_prepared.begin(), m_prepared.end(), [&](const Row& r) { return r.id == row.id; });
        if (known != m_prepared.end())
            *known = row;
        else
            m_prepared.append(row);
    }
}
