#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace sql {

// A list bound as one parameter, a JSON array that the statement reads back with json_each:
// a statement for many ids rather than one per id. Written out here rather than by Qt's JSON
// writer, which takes about ten times as long for a page of ids.
QString jsonList(const QStringList& texts);
// Numbers are written whole: a JSON number Qt writes is a double, which rounds large integers.
QString jsonList(const QList<qint64>& numbers);

} // namespace sql
