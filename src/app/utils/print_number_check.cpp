/*
 * Tests just the two ends of each comma-separated part against the batch, so the cost does not
 * grow with the size of a range.
 */
#include "print_number_check.h"

#include <QStringList>

bool printNumbersWithinBatch(const QString& text, int pieceCount)
{
    const auto within = [pieceCount](qint64 number) { return number >= 1 && number <= pieceCount; };
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList ends = part.split(QLatin1Char('-'));
        if (ends.size() > 2)
            continue; // skipped by the parser too
        bool fromOk = false;
        bool toOk = false;
        // A part without a dash is both its first and last end: 7 is checked as 7 to 7.
        const qint64 from = ends.first().trimmed().toLongLong(&fromOk);
        const qint64 to = ends.last().trimmed().toLongLong(&toOk);
        if (!fromOk || !toOk || to < from)
            continue;
        if (!within(from) || !within(to))
            return false;
    }
    return true;
}
