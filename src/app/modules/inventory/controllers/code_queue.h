#pragma once

#include "platform/state/observable.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

// Piece codes handled strictly one after another in the order they arrive, so that a code
// committed while an equal one is still being looked up finds it listed. `busy` is set from
// the first waiting code until the last one has been handled.
class CodeQueue {
public:
    using Handler = std::function<QCoro::Task<void>(QString code)>;

    // `keepAlive` is held while codes are handled, so the handler's owner outlives them.
    CodeQueue(std::function<std::shared_ptr<void>()> keepAlive, Handler handler)
        : m_keepAlive(std::move(keepAlive)), m_handler(std::move(handler))
    {
    }

    rx::Rx<bool> busy{false};

    // Some scanners send a space or tab before or after the code: it is no part of the code.
    void push(const QString& code)
    {
        m_waiting.append(code.trimmed());
        if (busy())
            return;
        busy.set(true);
        (void)drain();
    }

private:
    QCoro::Task<void> drain()
    {
        const std::shared_ptr<void> held = m_keepAlive();
        while (!m_waiting.isEmpty())
            co_await m_handler(m_waiting.takeFirst());
        busy.set(false);
    }

    std::function<std::shared_ptr<void>()> m_keepAlive;
    Handler m_handler;
    QStringList m_waiting;
};
