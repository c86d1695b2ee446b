#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace sql {
class Connection;
}

// What this device last saw of each server record: the server's `updated` of the record as this
// device last pulled or pushed it, by collection and id, in a bookkeeping table beside the
// synchronised ones. A row waiting for upload stays while the server's copy is one this device
// has seen (the pull's overlap brings such copies again); a copy the server changed since
// replaces it. A row with nothing recorded keeps waiting, as before anything was recorded.
namespace ServerSeen {

// Made at every open when missing; it holds nothing a device cannot lose.
void createTable(sql::Connection& c);

// Id -> the server's `updated` text of that record (its fixed-width form, compared as text).
using Stamps = QHash<QString, QString>;

void record(sql::Connection& c, const QString& collection, const Stamps& stamps);
// Clears the pending state of the rows of `table` among `stamps` whose record the server
// changed after this device last saw it, so that the pulled rows replace them; gives their ids.
QStringList releaseChanged(sql::Connection& c, const QString& collection, const QString& table, const Stamps& stamps);

} // namespace ServerSeen
