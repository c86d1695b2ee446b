#pragma once

#include <QString>
#include <QStringList>

namespace sql {
class Connection;
}

// The server records a pull could not store for a reason a later record may remove (a unique
// number another row here still held, a row named that had not come yet). Each is noted in the
// write that moves the bookmark past it, so that no bookmark passes a record neither stored nor
// given up, and is tried again once the table's pull has ended.
namespace PullRetry {

// Made at every open when missing.
void createTable(sql::Connection& c);

void note(sql::Connection& c, const QString& collection, const QStringList& ids);
QStringList ids(sql::Connection& c, const QString& collection);
void forget(sql::Connection& c, const QString& collection, const QStringList& ids);

} // namespace PullRetry
