#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The years a date field accepts: from 1 January 2000 to 1 January 2030 00:00, that minute
// itself included. The time of day counts to the minute the fields show, so 1 January 2030
// 00:01 is already too late while 00:00 with some seconds (a typed day takes the clock's
// seconds) is not.
namespace DateLimits {

inline const QString beforeMessage = QStringLiteral("Date cannot be before 2000");
// The screens word the upper limit in two ways.
inline const QString afterMessage = QStringLiteral("Date cannot be in after 2030");

// Whether `value`, to the minute, is later than 1 January 2030 00:00.
bool afterLimit(const QDateTime& value);
// The message for `value`, none when it lies within the limits.
std::optional<QString> problem(const QDateTime& value, const QString& afterLimitMessage = afterMessage);

} // namespace DateLimits
