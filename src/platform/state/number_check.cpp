#include "number_check.h"

#include <cmath>

namespace rx {

std::optional<double> NumberRule::read(const QString& text) const
{
    const QString typed = text.trimmed();
    bool ok = false;
    // A whole number is read as one, so that "2.0" or "1e3" is no piece count.
    const double number = whole ? double(typed.toLongLong(&ok)) : typed.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number > max || number < min || (aboveMin && number == min))
        return std::nullopt;
    return number;
}

std::optional<QString> NumberRule::problem(const QString& text) const
{
    if (read(text))
        return std::nullopt;
    return message;
}

} // namespace rx
