#pragma once

#include "app/connection/pull_bookmark.h"

#include <QString>

#include <optional>

// Where a running pull stands and which request comes next. Every request is one the server's
// (company, updated, id) index answers as a range starting at the cursor, so a page near the end
// of a large table costs what a page at its start costs:
// - after a page that spans several moments: the records at or after the last record's moment,
//   less those of that moment up to its id (only the few the page itself held are passed over);
// - after a full page that lies in one moment (a bulk write shares one `updated`): the records
//   of that moment after the last id, until a page of them is short; then the records after
//   that moment. Walking such a block with the first form would pass over every earlier record
//   of the block again for each page.
// The server's engine does not take the range from `updated > t || (updated = t && id > x)`
// and reads the company's index from its start on every page; hence these shapes.
//
// A cursor given an end walks the records up to that record and no further (one slice of a
// table): the range on `updated` is closed on both sides, and where what is left lies in the
// end's own moment, the request is the range of that moment's ids.
class PullCursor {
public:
    explicit PullCursor(PullBookmark from, std::optional<PullBookmark> until = std::nullopt)
        : m_at(std::move(from)), m_until(std::move(until))
    {
    }

    const PullBookmark& bookmark() const { return m_at; }
    // The server filter of the next request.
    QString filter() const;
    // Whether the walk has nothing left before its end (always false without one).
    bool atEnd() const;

    // Moves behind a page of `count` records (first and last as given; the bookmarks of
    // nothing when `count` is 0) out of a page size of `perPage`; false when the pull is over,
    // which only an empty page (or the walk's end) says.
    bool advance(int count, int perPage, const PullBookmark& first, const PullBookmark& last);

private:
    enum class Step { afterBookmark, withinMoment, afterMoment };
    QString unbounded() const;

    PullBookmark m_at;
    std::optional<PullBookmark> m_until;
    Step m_step = Step::afterBookmark;
};
