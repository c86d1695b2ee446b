#pragma once

#include "platform/state/bound_task.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace rx {

// How one opener (a tile, a row's click, a button) opens something that must read first. While
// one opening is in flight (its read not yet answered) a further request is refused, so clicks
// given because nothing seemed to happen while the store was busy open one dialog, not two. And
// the answer is dropped when the one who asked (a page, a dialog) has gone meanwhile: nothing
// comes up over a page the user moved on to. Kept as a member or a static of the opener; an
// opening outlives it safely.
class OneOpening {
public:
    OneOpening() = default;
    OneOpening(const OneOpening&) = delete;
    OneOpening& operator=(const OneOpening&) = delete;

    bool inFlight() const { return *m_inFlight; }

    // Unless an opening is in flight: awaits `read()` (a callable handing back a QCoro::Task),
    // then, while `asker` still exists, hands the result to `show` (which may hand back a task,
    // awaited: the dialog's life). The read's error goes on to the caller while `asker` exists.
    // The opening is in flight until the read has answered, not while its dialog is shown.
    template <class Read, class Show>
    QCoro::Task<void> open(Owner asker, Read read, Show show)
    {
        using Result = decltype(std::declval<Read&>()());
        static_assert(detail::isTask<Result>, "read() hands back a QCoro::Task");
        const std::shared_ptr<bool> inFlight = m_inFlight;
        if (*inFlight)
            co_return;
        *inFlight = true;
        std::optional<Result> reading;
        try {
            reading.emplace(read());
        } catch (...) {
            *inFlight = false;
            throw;
        }
        // Asked on the answer, an error's too: the opening ends there.
        const auto answered = [inFlight, asker = std::move(asker)] {
            *inFlight = false;
            return asker.alive();
        };
        QCoro::Task<void> opened =
            detail::continueWhen(std::move(*reading), answered, std::move(show), PassError{});
        co_await std::move(opened);
    }

    // The same for a `show` that hands back what it showed (a dialog, null when nothing): the
    // task hands that back, null when the opening was refused or dropped.
    template <class Shown, class Read, class Show>
    QCoro::Task<Shown*> openShown(Owner asker, Read read, Show show)
    {
        Shown* shown = nullptr;
        QCoro::Task<void> opened = open(std::move(asker), std::move(read), [&shown, show = std::move(show)](auto result) {
            shown = show(std::move(result));
        });
        co_await std::move(opened);
        co_return shown;
    }

private:
    std::shared_ptr<bool> m_inFlight = std::make_shared<bool>(false);
};

} // namespace rx
