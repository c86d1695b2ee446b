#pragma once

#include <QDateTime>
#include <optional>

// The current moment in whole seconds (the precision dates are stored in). Tests fix it so that
// "after now" checks and dated rows come out the same on every run.
namespace Clock {

QDateTime now();

// Makes now() answer `moment` (in whole seconds) until it is given none again.
void setFixed(std::optional<QDateTime> moment);

// Fixes the clock for its lifetime.
class Fixed {
public:
    explicit Fixed(const QDateTime& moment) { setFixed(moment); }
    ~Fixed() { setFixed(std::nullopt); }
    Fixed(const Fixed&) = delete;
    Fixed& operator=(const Fixed&) = delete;
};

} // namespace Clock
