/*
 * Makes ids from independent random draws and series numbers from the previous text alone; neither
 * checks whether the result is already taken.
 */
#include "record_codes.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <limits>

QString RecordCodes::generateRandomString(int length)
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QRandomGenerator* random = QRandomGenerator::system();
    QString id;
    id.reserve(length);
    // The bound must equal the alphabet's length.
    for (int i = 0; i < length; ++i)
        id += alphabet.at(int(random->bounded(36u)));
    return id;
}

QString RecordCodes::generateNextNumber(const QString& last)
{
    // Anchoring at the end with only non-digits between selects the last run.
    static const QRegularExpression lastRun(QStringLiteral("(\\d+)(\\D*)$"));
    const QRegularExpressionMatch match = lastRun.match(last);
    if (!match.hasMatch())
        return {};
    const QString digits = match.captured(1);
    bool ok = false;
    const qulonglong n = digits.toULongLong(&ok);
    if (!ok || n >= qulonglong(std::numeric_limits<qint64>::max()))
        return {};
    // A7-009/B splits into "A7-", 9 and "/B" and becomes A7-010/B.
    return last.left(match.capturedStart(1)) + QString::number(n + 1).rightJustified(digits.size(), QLatin1Char('0'))
        + match.captured(2);
}
