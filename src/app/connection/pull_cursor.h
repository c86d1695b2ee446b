#pragma once

#include "app/connection/pull_bookmark.h"

#include <QString>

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
class PullCursor {
public:
    explicit PullCursor(PullBookmark from) : m_at(std::move(from)) {}

    const PullBookmark& bookmark() const { return m_at; }
    // The server filter of the next request.
    QString filter() const;

    // Moves behind a page of `count` records (first and last as given; the bookmarks of
    // nothing when `count` is 0) out of a page size of `perPage`; false when the pull is over.
    bool advance(int count, int perPage, const PullBookmark& first, const PullBookmark& last);

private:
    enum class Step { afterBookmark, withinMoment, afterMoment };
    PullBookmark m_at;
    Step m_step = Step::afterBookmark;
};
