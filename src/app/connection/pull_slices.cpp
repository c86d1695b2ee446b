/*
 * Splits a long pull into consecutive slices and keeps their progress as text. evenEnds picks the
 * borders, cut chains them into slices, moveTo advances one slice, and toText and fromText write
 * and restore the plan. cut, fromText and moveTo all finish with settle, which keeps the table
 * bookmark in step with the first unfinished slice.
 */
#include "pull_slices.h"

#include "app/connection/sync_filter.h"
#include "app/domain/date_time_text.h"

namespace {

const QChar lineBreak = QLatin1Char('\n');
const QChar separator = QLatin1Char('|');

bool readsAsTime(const QString& text)
{
    return !SyncFilter::validBookmark(text, QString()).isEmpty();
}

// Ids as numbers of this many digits of 36 after the part two ids share.
constexpr int idDigits = 10;

// Characters outside 0-9 and a-z take the value of a neighbouring digit, so the result never falls
// as the character code rises.
int digitOf(QChar letter)
{
    const char16_t c = letter.unicode();
    if (c <= u'0')
        return 0;
    if (c <= u'9')
        return c - u'0';
    if (c < u'a')
        return 9;
    return c <= u'z' ? 10 + (c - u'a') : 35;
}

// Missing places count as 0. Ten base-36 digits stay below 3.7e15, which leaves evenEnds room to
// multiply by the slice number in 64 bits.
qint64 idNumber(const QString& id, qsizetype from)
{
    qint64 number = 0;
    for (qsizetype i = from; i < from + idDigits; ++i)
        number = number * 36 + (i < id.size() ? digitOf(id.at(i)) : 0);
    return number;
}

QString idText(qint64 number)
{
    QString digits(idDigits, QLatin1Char('0'));
    for (qsizetype i = idDigits - 1; i >= 0; --i, number /= 36)
        digits[i] = QLatin1Char("0123456789abcdefghijklmnopqrstuvwxyz"[number % 36]);
    return digits;
}

} // namespace

QList<PullBookmark> PullSlices::evenEnds(const PullBookmark& after, const PullBookmark& last, int count)
{
    QList<PullBookmark> ends;
    if (after.updated != last.updated) {
        const std::optional<QDateTime> from = DateTimeText::parse(after.updated);
        const std::optional<QDateTime> to = DateTimeText::parse(last.updated);
        if (from && to) {
            // A span of 10 s cut in 4 gives ends at 2.5, 5 and 7.5 s, then `last`. If either time
            // does not parse, `last` is the only end.
            const qint64 span = from->msecsTo(*to);
            for (int k = 1; k < count; ++k)
                ends << PullBookmark::startOf(from->addMSecs(span * k / count));
        }
    } else {
        qsizetype shared = 0;
        while (shared < after.id.size() && shared < last.id.size() && after.id.at(shared) == last.id.at(shared))
            ++shared;
        // Numbering starts behind the shared prefix so that the ten digits cover the part that
        // differs. From an empty id to "z" with a count of 2, the middle end is "hi00000000".
        const qint64 from = idNumber(after.id, shared);
        const qint64 to = idNumber(last.id, shared);
        for (int k = 1; k < count; ++k)
            ends << PullBookmark{after.updated, after.id.left(shared) + idText(from + (to - from) * k / count)};
    }
    ends << last;
    return ends;
}

PullSlices PullSlices::fromText(const QString& text)
{
    const QStringList lines = text.split(lineBreak);
    PullSlices plan;
    plan.m_bookmark = PullBookmark::fromText(lines.first());
    PullBookmark before = plan.m_bookmark;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(separator);
        const bool wellFormed = fields.size() == 4 && readsAsTime(fields.at(0)) && readsAsTime(fields.at(2));
        const PullSlice slice =
            wellFormed ? PullSlice{{fields.at(0), fields.at(1)}, {fields.at(2), fields.at(3)}} : PullSlice{};
        // Each slice starts at or after the end of the one before and does not pass its own end.
        if (!wellFormed || before.isAfter(slice.at) || slice.at.isAfter(slice.until)) {
            // One bad line discards every slice, not just its own. Nothing is lost, as the
            // bookmark on the first line stands before all unfinished slices.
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
        // Rounding over a narrow range can give equal ends; skipping them keeps out empty slices.
        if (!end.isAfter(start))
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
        // `until` serves as the slice's key, so it must be passed exactly as the plan holds it.
        if (slice.until == until) {
            // Only forward, and never past its end.
            if (at.isAfter(slice.at))
                slice.at = until.isAfter(at) ? at : until;
            break;
        }
    }
    settle();
}

// With slices A, B and C, a finished B stays listed while A is unfinished and the bookmark waits
// at A's `at`. Once A is done, both are dropped and the bookmark moves to C's `at`.
void PullSlices::settle()
{
    while (!m_slices.isEmpty() && m_slices.first().done()) {
        m_bookmark = m_slices.first().until;
        m_slices.removeFirst();
    }
    if (!m_slices.isEmpty())
        m_bookmark = m_slices.first().at;
}
