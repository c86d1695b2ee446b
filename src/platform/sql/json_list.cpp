/*
 * Builds the array's text by appending to one string, with escaping needed for texts but not for
 * integers.
 */
#include "json_list.h"

namespace sql {

QString jsonList(const QStringList& texts)
{
    QString json;
    // Allows 15 characters a text besides its quotes and comma; longer ones just make the string
    // grow.
    json.reserve(texts.size() * 18 + 2);
    json += QLatin1Char('[');
    for (const QString& text : texts) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += QLatin1Char('"');
        for (const QChar ch : text) {
            if (ch == u'"' || ch == u'\\' || ch.unicode() < 0x20)
                json += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                json += ch;
        }
        json += QLatin1Char('"');
    }
    return json + QLatin1Char(']');
}

QString jsonList(const QList<qint64>& numbers)
{
    QString json = QStringLiteral("[");
    for (const qint64 number : numbers) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += QString::number(number);
    }
    return json + QLatin1Char(']');
}

} // namespace sql
