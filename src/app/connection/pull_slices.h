#pragma once

#include "app/connection/pull_bookmark.h"

#include <QList>
#include <QString>

// A table's pull of many records cut into slices of the server's order (`updated`, then id),
// walked side by side, each with its own bookmark. Kept as one text under the table's time key,
// so that every page moves its slice in the transaction that stores the page:
//   <table bookmark>
//   <at updated>|<at id>|<until updated>|<until id>     one line per slice, in order
// A slice holds the records after `at` up to and including `until` (an `until` without an id
// stands before every record of its moment); the records up to `at` are stored. The table bookmark on the first line
// stands at the first unfinished slice's `at`, so it is never ahead of a record still to come, and a reader that knows
// no slices (PullBookmark) resumes from there without losing one. Once every slice is done, the text is the bookmark
// behind the last slice alone.
struct PullSlice {
    PullBookmark at;
    PullBookmark until;

    bool done() const { return !until.isAfter(at); }
    bool operator==(const PullSlice&) const = default;
};

class PullSlices {
public:
    // The stored text; a text without slices, or whose slices do not read as an ordered list of
    // this form, gives its bookmark alone (PullBookmark::fromText).
    static PullSlices fromText(const QString& text);
    QString toText() const;

    // Slices from `from` to each of `ends` in turn; ends not after the one before are left out.
    static PullSlices cut(const PullBookmark& from, const QList<PullBookmark>& ends);
    // The ends of `count` slices of about equal width after `after` up to `last`, which ends the
    // last one: evenly apart in time, or, when both lie in one moment (a bulk write), evenly
    // apart in id (ids read as numbers of digits and small letters, as the server makes them).
    // Counting the records instead would cost the server a pass over all of them.
    static QList<PullBookmark> evenEnds(const PullBookmark& after, const PullBookmark& last, int count);

    const PullBookmark& bookmark() const { return m_bookmark; }
    // The slices after the bookmark, in order, a finished one among them while one before it is not.
    const QList<PullSlice>& slices() const { return m_slices; }
    // Of those, the unfinished ones.
    QList<PullSlice> unfinished() const;
    bool isEmpty() const { return m_slices.isEmpty(); }

    // The records of the slice ending at `until` are stored up to `at` (`until` or later ends
    // it). A slice not in the list is left alone.
    void moveTo(const PullBookmark& until, const PullBookmark& at);

private:
    // Drops the finished slices at the front, the bookmark following them.
    void settle();

    PullBookmark m_bookmark;
    QList<PullSlice> m_slices;
};
