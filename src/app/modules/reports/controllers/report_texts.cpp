/*
 * Turns numbers, dates and unit categories into text that does not follow the system's language.
 * Instants are converted to local time before their day is taken, so the text can depend on the
 * machine's time zone.
 */
#include "report_texts.h"

#include "app/domain/extensions.h"
#include "app/domain/unit_of_measures.h"

#include <QLocale>

#include <cmath>

namespace {

const QLocale& english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

} // namespace

QString ReportTexts::real(double value)
{
    return DoubleExtension::toShortestString(value);
}

QString ReportTexts::threeDecimals(double value)
{
    // 1.23456 becomes 1234.56, rounds to 1235 and is written as 1.235.
    return real(std::round(value * 1000.0) / 1000.0);
}

QString ReportTexts::day(const QDate& date)
{
    return english().toString(date, QStringLiteral("dd-MMM-yyyy"));
}

QString ReportTexts::day(const QDateTime& date)
{
    return day(date.toLocalTime().date());
}

QString ReportTexts::fileDay(const QDateTime& date)
{
    return english().toString(date.toLocalTime().date(), QStringLiteral("dd-MM-yyyy"));
}

QString ReportTexts::periodStem(const QDateTime& start, const QDateTime& end)
{
    return fileDay(start) + QStringLiteral("to") + fileDay(end);
}

QString ReportTexts::defaultUnitName(int baseUnit)
{
    const int categories = int(UnitCategory::weight) + 1;
    // The cast happens only for an index from 0 up to that of weight; -1, for example, gives
    // individual units.
    const UnitCategory category =
        baseUnit >= 0 && baseUnit < categories ? UnitCategory(baseUnit) : UnitCategory::individualUnits;
    return UnitCategoryExtension::defaultUnit(category).displayName;
}
