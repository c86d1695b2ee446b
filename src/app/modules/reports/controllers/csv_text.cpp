/*
 * Turns records of plain strings into CSV text, escaping one field at a time.
 */
#include "csv_text.h"

QString CsvText::field(const QString& value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\r'))
        && !value.contains(QLatin1Char('\n')))
        return value;
    QString quoted = value;
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // a"b becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvText::text(const QList<QStringList>& records)
{
    QStringList lines;
    lines.reserve(records.size());
    for (const QStringList& record : records) {
        QStringList fields;
        fields.reserve(record.size());
        for (const QString& value : record)
            fields << field(value);
        lines << fields.join(QLatin1Char(','));
    }
    // An empty list of records gives an empty text.
    return lines.join(QLatin1String("\r\n"));
}
