#include "clock.h"

#include <atomic>
#include <limits>

namespace {

// Seconds since the epoch, or the lowest value for "not fixed".
std::atomic<qint64> fixedSeconds{std::numeric_limits<qint64>::min()};

} // namespace

QDateTime Clock::now()
{
    const qint64 fixed = fixedSeconds.load();
    const qint64 seconds = fixed == std::numeric_limits<qint64>::min() ? QDateTime::currentSecsSinceEpoch() : fixed;
    return QDateTime::fromSecsSinceEpoch(seconds);
}

void Clock::setFixed(std::optional<QDateTime> moment)
{
    fixedSeconds.store(moment ? moment->toSecsSinceEpoch() : std::numeric_limits<qint64>::min());
}
