#pragma once

#include <QString>

// The one order of a batch's status rows, for every reader of its history and on every device.
// Oldest first: the date, then the row's place (StatusRowPlaces: the order the server created the
// records in, then the rows made here and not yet sent, in the order they were made; a rewrite
// keeps a row's place). The newest row is the batch's state; "newest at a date" and "previous"
// mean this order too.
//
// No key is a value the fold writes (StatusRowFold): were `used` one, two give-backs of one
// second from two devices would swap places at every fold, each lowering `used` below the other.
//
// `table` is the table or alias whose columns are meant ("" for the bare names); `position`,
// when given, is the expression of the place where `rowid` is out of reach (the name a
// CTE or select list gave it).
namespace StatusRowOrder {

inline QString column(const QString& table, const char* name)
{
    return table.isEmpty() ? QString::fromLatin1(name) : table + QLatin1Char('.') + QLatin1String(name);
}

// The keys in order, as a select list: date, rowid.
inline QString columns(const QString& table = {}, const char* position = nullptr)
{
    return column(table, "date") + QLatin1String(", ")
        + (position ? QString::fromLatin1(position) : column(table, "rowid"));
}

// The same as a row value, for comparisons: (date, rowid).
inline QString keys(const QString& table = {}, const char* position = nullptr)
{
    return QLatin1Char('(') + columns(table, position) + QLatin1Char(')');
}

inline QString oldestFirst(const QString& table = {}, const char* position = nullptr)
{
    return columns(table, position).replace(QLatin1String(", "), QLatin1String(" ASC, ")) + QLatin1String(" ASC");
}

inline QString newestFirst(const QString& table = {}, const char* position = nullptr)
{
    return columns(table, position).replace(QLatin1String(", "), QLatin1String(" DESC, ")) + QLatin1String(" DESC");
}

} // namespace StatusRowOrder
