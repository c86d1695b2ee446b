#pragma once

#include "app/database/schema/inventory_status_info.h"
#include "platform/sql/connection.h"

#include <QDateTime>
#include <QList>
#include <optional>

// The snapshots of batches as one preparation sees them: the stored live rows with the rows the
// same preparation made before, in place. So two productions of one call that draw on the same
// material batch both take their share, and a later group sees what an earlier one rewrote.
// Nothing is written. Lives on the worker for the length of one preparation.
class StatusHistory {
public:
    explicit StatusHistory(sql::Connection& c) : m_c(c) {}

    // The batch's rows in the one history order (StatusRowOrder), oldest first; prepared rows
    // after the stored ones, in the order they were prepared.
    QList<inventory_status_info> rowsOf(const QString& batchId) const;
    // The state in force at `time`: the newest row dated at or before it. A change made at the
    // same instant builds on it, so two moves of one second both hold.
    std::optional<inventory_status_info> atOrBefore(const QString& batchId, const QDateTime& time) const;
    // The rows dated after `time`, newest first: those a change at `time` must rewrite.
    QList<inventory_status_info> after(const QString& batchId, const QDateTime& time) const;

    // Later reads see these rows: a row with a known id replaces it, any other one is new.
    void prepare(const QList<inventory_status_info>& rows);

private:
    sql::Connection& m_c;
    QList<inventory_status_info> m_prepared;
};
