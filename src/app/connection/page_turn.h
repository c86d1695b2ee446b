#pragma once

#include "app/connection/pull_page.h"

#include <QtGlobal>

#include <memory>
#include <stdexcept>

// Whether a walk's page is stored, as the store sees it while it writes. A walk hands a page to
// the store as soon as it is ready, without waiting for the page before it to be written, so that
// the store never waits for the UI thread between pages and pages waiting together share a
// commit; a page's bookmark must still never move past a page that was not stored.
class PageTurn {
public:
    // The page before is not stored (it failed, or its records wait to be stored one by one);
    // nothing of this page's write was kept.
    struct EarlierPageNotStored : std::runtime_error {
        EarlierPageNotStored() : std::runtime_error("The page before this one is not stored yet") {}
    };

    // `end` checked first: the page of `before` (none: this is the walk's first) is stored,
    // committed or earlier in the very transaction this write runs in, or the write fails with
    // EarlierPageNotStored. Once this write commits, `own` is stored.
    static SyncLoops::PageEnd guarded(std::shared_ptr<const PageTurn> before, std::shared_ptr<PageTurn> own,
                                      SyncLoops::PageEnd end);

private:
    // Read and written on the store's worker only.
    bool m_committed = false;
    quint64 m_transaction = 0; // the transaction its write last ran in
};
