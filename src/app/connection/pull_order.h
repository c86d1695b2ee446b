#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct SyncedTable;

// Which tables of an area may be pulled side by side. A table whose rows refer to rows of
// another table of the area (a batch to its document, a status row to its batch) is pulled
// only once that table's pull has ended, so a stored row never waits for the row it names;
// tables that refer to nothing still to come are pulled together.
namespace PullOrder {

// The local tables a table's rows refer to, read from its columns' REFERENCES clauses.
QStringList referencedTables(const QStringList& constraints);

// `tables` in waves: every table of a wave refers only to tables of earlier waves or of no
// wave; within a wave the area's order stands. A reference cycle (none in this schema) falls
// back to one table per wave in the area's order.
QList<QList<const SyncedTable*>> waves(const QList<const SyncedTable*>& tables);

} // namespace PullOrder
