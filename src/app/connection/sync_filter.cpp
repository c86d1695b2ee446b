#include "sync_filter.h"

#include "app/domain/date_time_text.h"

namespace SyncFilter {

namespace {

const QChar backslash = QLatin1Char('\\');

// `text` as a pattern of the server's like operator (`~`), whose escape character is the
// backslash: every character stands for itself.
QString likeLiteral(const QString& text)
{
    QString pattern;
    for (const QChar ch : text) {
        if (ch == backslash || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            pattern += backslash;
        pattern += ch;
    }
    return pattern;
}

} // namespace

QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString equals(const QString& field, const QString& value)
{
    if (!value.endsWith(backslash))
        return field + QStringLiteral(" = ") + quoted(value);
    // No quoted text can end in a backslash, so the value is pinned by three that do not: the
    // field starts with the value (the like pattern, which ignores letter case), and it lies
    // between the value without its trailing backslashes and the value followed by the lowest
    // character a text holds, which together rule out other letter cases and longer texts.
    QString stem = value;
    while (stem.endsWith(backslash))
        stem.chop(1);
    return QStringLiteral("(%1 ~ %2 && %1 >= %3 && %1 < %4)")
        .arg(field, quoted(likeLiteral(value) + QLatin1Char('%')), quoted(stem), quoted(value + QChar(0x01)));
}

QString validBookmark(const QString& text, const QString& fallback)
{
    return DateTimeText::parse(text) ? text : fallback;
}

QString updatedSince(const QString& since)
{
    return QStringLiteral("updated >= ") + quoted(since);
}

} // namespace SyncFilter
