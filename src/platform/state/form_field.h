#pragma once

#include "number_check.h"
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

// The validator of a number field: `emptyMessage` for an empty text, the rule's message for
// any other text the rule refuses.
inline FormField::Validator numberValidator(NumberRule rule, QString emptyMessage)
{
    return [rule = std::move(rule), emptyMessage = std::move(emptyMessage)](const QString& text) {
        if (text.trimmed().isEmpty())
            return std::optional<QString>(emptyMessage);
        return rule.problem(text);
    };
}

// A form validated when it is submitted: every field shows its message, not only the first.
inline bool validateForm(const QList<FormField*>& fields)
{
    bool valid = true;
    for (FormField* field : fields)
        valid = field->validate() && valid;
    return valid;
}

} // namespace rx
