#pragma once

// Small helpers the screen benchmarks share.
#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace BenchTiming {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until `done` holds.
template <class F>
void spinUntil(F done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace BenchTiming
