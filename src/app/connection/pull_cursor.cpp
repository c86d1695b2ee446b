#include "pull_cursor.h"

#include "app/connection/sync_filter.h"

QString PullCursor::filter() const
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

bool PullCursor::advance(int count, int perPage, const PullBookmark& first, const PullBookmark& last)
{
    const bool full = count > 0 && count >= perPage;
    if (count > 0)
        m_at = last;
    if (full) {
        m_step = first.updated == last.updated ? Step::withinMoment : Step::afterBookmark;
        return true;
    }
    // A short page within a moment ends that moment, not the pull.
    if (m_step == Step::withinMoment) {
        m_step = Step::afterMoment;
        return true;
    }
    return false;
}
