#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace sql {
class Connection;
}

// What this device last saw of each server record: the server's `updated` of the record as this
// device last pulled or pushed it, by collection and id, in a bookkeeping table beside the
// synchronised ones. A row waiting for upload stays while the server's copy is one this device
// has seen (the pull's overlap brings such copies again); a copy the server changed since
// replaces it. A row with nothing recorded keeps waiting, as before anything was recorded.
// Beside it, the copy of a record this device is sending, noted before the request goes out and
// dropped once the server's answer is noted: when that answer is lost, the server's copy
// equal to it is this device's own and never replaces a newer change waiting here.
namespace ServerSeen {

// Made at every open when missing; it holds nothing a device cannot lose.
void createTable(sql::Connection& c);

// Id -> the server's `updated` text of that record (its fixed-width form, compared as text).
using Stamps = QHash<QString, QString>;

void record(sql::Connection& c, const QString& collection, const Stamps& stamps);
// The copy of record `id` about to be sent (its comparable form, SyncLoops::copyOf).
void noteSending(sql::Connection& c, const QString& collection, const QString& id, const QString& copy);
// The server's answer to a send: its `updated` is seen, and no copy of the record is on its way.
void answered(sql::Connection& c, const QString& collection, const QString& id, const QString& updated);

// Whether the server's copy of record `id` stamped `updated` is newer than the one last seen; false
// when none was recorded.
bool changedSinceSeen(sql::Connection& c, const QString& collection, const QString& id, const QString& updated);
// Whether `copy` of record `id` is one this device sent and whose answer it has not noted.
bool isOwnCopy(sql::Connection& c, const QString& collection, const QString& id, const QString& copy);

// A small index of the rows of `table` waiting for upload (most rows wait for nothing), made at
// every open when missing, so that whether any waits is one look.
void indexWaitingRows(sql::Connection& c, const QString& table);
// Whether any row of `table` waits for upload (or download).
bool hasWaitingRows(sql::Connection& c, const QString& table);

// The comparable form of the server's copy of a record, by id; empty when there is none.
using CopyOf = std::function<QString(const QString& id)>;
// Clears the pending state of the rows of `table` among `stamps` whose record the server
// changed after this device last saw it, so that the pulled rows replace them; gives their ids.
// A server copy equal to one this device sent is its own and releases nothing.
QStringList releaseChanged(sql::Connection& c, const QString& collection, const QString& table, const Stamps& stamps,
                           const CopyOf& copyOf = {});

} // namespace ServerSeen
