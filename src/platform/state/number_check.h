#pragma once

#include <QString>

#include <optional>

namespace rx {

// What a number typed into a field must be: finite, from `min` (or above it, when `aboveMin`)
// to `max`, and whole when `whole`. `message` is the field's message for any text that is not
// such a number ("NaN", "inf", "-2", 1e308 and "1,5" alike), so the user reads the range itself.
struct NumberRule {
    double min = 0.0;
    double max = 0.0;
    bool aboveMin = false;
    bool whole = false;
    QString message;

    // The number the text holds, blanks around it ignored, when the rule takes it; none else.
    std::optional<double> read(const QString& text) const;
    // None when the rule takes the text, else its message.
    std::optional<QString> problem(const QString& text) const;
};

} // namespace rx
