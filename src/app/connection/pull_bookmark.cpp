#include "pull_bookmark.h"

#include "app/connection/sync_filter.h"
#include "app/domain/date_time_text.h"

namespace {

const QChar separator = QLatin1Char('|');

// A time in the server's own text form of `updated`, so that the filter's text comparison
// orders it among the records.
QString serverTimeText(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace

PullBookmark PullBookmark::first()
{
    return {QStringLiteral("2024-01-01 00:00:00"), QString()};
}

PullBookmark PullBookmark::fromText(const QString& stored)
{
    // A sliced pull keeps its slices on the lines below (PullSlices).
    const QString text = stored.section(QLatin1Char('\n'), 0, 0);
    const qsizetype split = text.indexOf(separator);
    const QString time = split < 0 ? text : text.left(split);
    const QString id = split < 0 ? QString() : text.mid(split + 1);
    if (SyncFilter::validBookmark(time, QString()).isEmpty())
        return first();
    return {time, id};
}

QString PullBookmark::toText() const
{
    return id.isEmpty() ? updated : updated + separator + id;
}

QString PullBookmark::filter() const
{
    if (id.isEmpty())
        return QLatin1Char('(') + SyncFilter::updatedSince(updated) + QLatin1Char(')');
    // The range on `updated` stands on its own, so that the server's index serves it.
    const QString time = SyncFilter::quoted(updated);
    return QStringLiteral("(updated >= %1 && (updated > %1 || id > %2))").arg(time, SyncFilter::quoted(id));
}

bool PullBookmark::isAfter(const PullBookmark& other) const
{
    const std::optional<QDateTime> mine = DateTimeText::parse(updated);
    const std::optional<QDateTime> theirs = DateTimeText::parse(other.updated);
    if (!mine || !theirs)
        return false;
    if (*mine != *theirs)
        return *mine > *theirs;
    return id > other.id;
}

PullBookmark PullBookmark::startOf(const QDateTime& moment)
{
    return {serverTimeText(moment), QString()};
}

PullBookmark PullBookmark::savedBefore(const QDateTime& serverNow)
{
    return startOf(serverNow.addSecs(-savingAllowanceSecs));
}

PullBookmark PullBookmark::heldBackBehind(const QDateTime& serverNow) const
{
    const PullBookmark limit = savedBefore(serverNow);
    return isAfter(limit) ? limit : *this;
}
