#pragma once

// Small helpers the screen benchmarks share.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace BenchTiming {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until `done` holds. A screen that never gets there ends the benchmark
// saying what it waited for, instead of holding it forever.
template <class F>
void spinUntil(F done, const char* waitedFor, std::chrono::milliseconds limit = std::chrono::minutes(2))
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > limit.count())
            qFatal("The benchmark waited %lld s for %s in vain",
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()), waitedFor);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The process's peak resident memory so far.
inline double peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// The processor time of every thread of this process so far, in seconds.
inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The processor time of the thread whose clock is `clock` (pthread_getcpuclockid), in seconds.
inline double threadCpuSeconds(clockid_t clock)
{
    timespec time{};
    if (clock_gettime(clock, &time) != 0)
        qFatal("A thread's processor clock cannot be read");
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

// Ticks of a 10 ms timer while it lives, and the longest wait between two of them.
class TickWatch {
public:
    TickWatch()
    {
        m_sinceLast.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceLast.nsecsElapsed() / 1e6);
            m_sinceLast.start();
            ++m_ticks;
        });
        m_timer.start(10);
    }
    // Counts the wait up to now too: a computation that held the thread to its end shows.
    double longestGapMs() const { return std::max(m_longest, m_sinceLast.nsecsElapsed() / 1e6); }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_longest = 0;
    int m_ticks = 0;
};

} // namespace BenchTiming
