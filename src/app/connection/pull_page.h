#pragma once

#include "app/connection/pull_bookmark.h"
#include "platform/pocketbase/page_records.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>

#include <functional>
#include <optional>

namespace sql {
class Connection;
}

// The steps a pull takes with one page of records.
namespace SyncLoops {
// What a pull writes with a stored page: its bookmark.
using PageEnd = std::function<void(sql::Connection&)>;
// A pulled page made ready to store: stores it, then runs `end` on the worker (inside the page's
// own transaction where it has one); gives the number of records skipped because they do not
// convert, break a stored format or are refused by the store. Any other failure fails the page.
using PageWrite = std::function<QCoro::Task<int>(PageEnd)>;
using PageStore = std::function<QCoro::Task<int>(QList<QJsonObject>, PageEnd)>;
// Readies a pulled page (flat records) for its write. The pull readies a page while the one
// before it is written, so what converts runs off the UI thread and touches no stored row.
using PagePrepare = std::function<QCoro::Task<PageWrite>(pb::PageRecords)>;
// The preparation of a page that is stored as it comes.
PagePrepare storedAsIs(PageStore store);

// How a stored page moves its pull's bookmark: `end` in the page's write, `told` to the listeners
// once that has committed.
struct BookmarkMove {
    PageEnd end;
    std::function<void()> told;
};
// The move of a page's write, from the bookmark the walk has reached with it and the server's
// clock (invalid before any answer carried one); none when the stored bookmark stays.
using PageMark = std::function<std::optional<BookmarkMove>(const PullBookmark& reached, const QDateTime& serverNow)>;
} // namespace SyncLoops
