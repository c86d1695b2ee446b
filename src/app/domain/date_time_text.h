#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The stored text form of a date-time (preference bookmarks, saved forms):
// "2024-03-05 14:07:09.042" for a local time, with "Z" behind it for a UTC time.
namespace DateTimeText {

// Local times keep their wall-clock form; any other time is written as UTC.
QString format(const QDateTime& value);

// Reads the form above and its ISO 8601 relatives: "T" for the space, fewer time fields,
// up to six fraction digits (kept to milliseconds), "Z" or an offset such as "+05:30".
// Without a zone the text is a local time; with one, the result is in UTC. None when the text
// is no such date-time.
std::optional<QDateTime> parse(const QString& text);

// A date as lists, dialogs and exported rows show it: "05-Mar-2024", English month names.
QString listDate(const QDateTime& value);

// `value` in local time written with the Qt `pattern` on a 12-hour clock without an AM/PM mark:
// its "h" and "hh" count 12, 1, ..., 11 (Qt alone counts 0 to 23 unless the pattern has "AP").
// "hh : mm" gives "12 : 05" for 00:05 and "01 : 30" for 13:30.
QString twelveHour(const QDateTime& value, const QString& pattern);
// The time of day behind a date field: "hh : mm" on the 12-hour clock, then " AM" or " PM".
QString clockTime(const QDateTime& value);

} // namespace DateTimeText
