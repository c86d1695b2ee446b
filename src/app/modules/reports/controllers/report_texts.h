#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// How the registers write figures, dates and file names, on screen and in their files alike.
namespace ReportTexts {

// The shortest text that reads back as the number, always with a decimal part: 12.0, 2.5.
QString real(double value);
// Rounded to three decimals (halves away from zero), then as real().
QString threeDecimals(double value);
// "05-Mar-2025".
QString day(const QDate& date);
QString day(const QDateTime& date);
// "05-03-2025", for file names.
QString fileDay(const QDateTime& date);
// "<start>to<end>", the stem of every exported file's name.
QString periodStem(const QDateTime& start, const QDateTime& end);
// The display name of the default unit of a unit category (individual units when the index is
// no category).
QString defaultUnitName(int baseUnit);

} // namespace ReportTexts
