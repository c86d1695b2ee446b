#include "page_turn.h"

#include "platform/sql/connection.h"

SyncLoops::PageEnd PageTurn::guarded(std::shared_ptr<const PageTurn> before, std::shared_ptr<PageTurn> own,
                                     SyncLoops::PageEnd end)
{
    return [before, own, end](sql::Connection& c) {
        // A transaction of its number that is no longer open was rolled back unless it committed.
        const bool beforeStored = !before || before->m_committed
            || (before->m_transaction != 0 && before->m_transaction == c.transactionNumber());
        if (!beforeStored)
            throw EarlierPageNotStored();
        if (end)
            end(c);
        own->m_transaction = c.transactionNumber();
        c.afterCommit([own] { own->m_committed = true; });
    };
}
