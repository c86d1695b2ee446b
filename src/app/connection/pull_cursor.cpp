#include "pull_cursor.h"

#include "app/connection/sync_filter.h"

QString PullCursor::unbounded() const
{
    const QString time = SyncFilter::quoted(m_at.updated);
    switch (m_step) {
    case Step::withinMoment:
        return QStringLiteral("(updated = %1 && id > %2)").arg(time, SyncFilter::quoted(m_at.id));
    case Step::afterMoment:
        return QStringLiteral("(updated > %1)").arg(time);
    case Step::afterBookmark:
        break;
    }
    return m_at.filter();
}

QString PullCursor::filter() const
{
    if (!m_until)
        return unbounded();
    const QString end = SyncFilter::quoted(m_until->updated);
    const QString endId = SyncFilter::quoted(m_until->id);
    if (m_at.updated == m_until->updated) {
        // What is left lies in the end's moment; an id after the cursor's, unless every record
        // of the moment is still to come.
        const QString after = m_step == Step::afterBookmark && m_at.id.isEmpty()
            ? QString()
            : QStringLiteral(" && id > ") + SyncFilter::quoted(m_at.id);
        return QStringLiteral("(updated = %1%2 && id <= %3)").arg(end, after, endId);
    }
    if (m_step == Step::withinMoment)
        return unbounded();
    return QStringLiteral("%1 && (updated <= %2 && (updated < %2 || id <= %3))").arg(unbounded(), end, endId);
}

bool PullCursor::atEnd() const
{
    return m_until && !m_until->isAfter(m_at);
}

bool PullCursor::advance(int count, int perPage, const PullBookmark& first, const PullBookmark& last)
{
    // A page shorter than asked may be one cut short on its way, so only an empty answer to a
    // request from the cursor says that nothing is left (of the moment, or of the walk).
    if (count > 0) {
        m_at = last;
        if (m_step != Step::withinMoment)
            m_step = count >= perPage && first.updated == last.updated ? Step::withinMoment : Step::afterBookmark;
        return !atEnd();
    }
    // The moment is done; within the end's moment that ends the walk.
    if (m_step == Step::withinMoment && !(m_until && m_at.updated == m_until->updated)) {
        m_step = Step::afterMoment;
        return true;
    }
    return false;
}
