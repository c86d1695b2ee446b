#include "pull_slices.h"

#include "app/connection/sync_filter.h"

namespace {

const QChar lineBreak = QLatin1Char('\n');
const QChar separator = QLatin1Char('|');

bool readsAsTime(const QString& text)
{
    return !SyncFilter::validBookmark(text, QString()).isEmpty();
}

} // namespace

PullSlices PullSlices::fromText(const QString& text)
{
    const QStringList lines = text.split(lineBreak);
    PullSlices plan;
    plan.m_bookmark = PullBookmark::fromText(lines.first());
    PullBookmark before = plan.m_bookmark;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(separator);
        const bool wellFormed =
            fields.size() == 4 && readsAsTime(fields.at(0)) && readsAsTime(fields.at(2)) && !fields.at(3).isEmpty();
        const PullSlice slice =
            wellFormed ? PullSlice{{fields.at(0), fields.at(1)}, {fields.at(2), fields.at(3)}} : PullSlice{};
        // Each slice starts at or after the end of the one before and does not pass its own end.
        if (!wellFormed || before.isAfter(slice.at) || slice.at.isAfter(slice.until)) {
            plan.m_slices.clear();
            break;
        }
        plan.m_slices << slice;
        before = slice.until;
    }
    plan.settle();
    return plan;
}

QString PullSlices::toText() const
{
    QString text = m_bookmark.toText();
    for (const PullSlice& slice : m_slices)
        text += lineBreak + slice.at.updated + separator + slice.at.id + separator + slice.until.updated + separator
            + slice.until.id;
    return text;
}

PullSlices PullSlices::cut(const PullBookmark& from, const QList<PullBookmark>& ends)
{
    PullSlices plan;
    plan.m_bookmark = from;
    PullBookmark start = from;
    for (const PullBookmark& end : ends) {
        if (end.id.isEmpty() || !end.isAfter(start))
            continue;
        plan.m_slices << PullSlice{start, end};
        start = end;
    }
    plan.settle();
    return plan;
}

QList<PullSlice> PullSlices::unfinished() const
{
    QList<PullSlice> out;
    for (const PullSlice& slice : m_slices)
        if (!slice.done())
            out << slice;
    return out;
}

void PullSlices::moveTo(const PullBookmark& until, const PullBookmark& at)
{
    for (PullSlice& slice : m_slices) {
        if (slice.until == until) {
            // Only forward, and never past its end.
            if (at.isAfter(slice.at))
                slice.at = until.isAfter(at) ? at : until;
            break;
        }
    }
    settle();
}

void PullSlices::settle()
{
    while (!m_slices.isEmpty() && m_slices.first().done()) {
        m_bookmark = m_slices.first().until;
        m_slices.removeFirst();
    }
    if (!m_slices.isEmpty())
        m_bookmark = m_slices.first().at;
}
