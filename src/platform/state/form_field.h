#pragma once

#include "observable.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace rx {

// One text field of a form: its text, its validator and the message shown under it after the
// last validation (none while valid).
struct FormField {
    using Validator = std::function<std::optional<QString>(const QString&)>;

    explicit FormField(Validator check = {}) : validator(std::move(check)) {}

    Rx<QString> text;
    Rx<std::optional<QString>> error;
    Validator validator;

    // Runs the validator on the text as typed and shows its answer.
    bool validate()
    {
        error.set(validator ? validator(text()) : std::nullopt);
        return !error().has_value();
    }
};

// A form validated when it is submitted: every field shows its message, not only the first.
inline bool validateForm(const QList<FormField*>& fields)
{
    bool valid = true;
    for (FormField* field : fields)
        valid = field->validate() && valid;
    return valid;
}

} // namespace rx
