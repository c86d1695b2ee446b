#include "sync_filter.h"

#include "app/utils/date_time_text.h"

namespace SyncFilter {

QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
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
