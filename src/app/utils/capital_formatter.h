#pragma once

#include <QString>
#include <QValidator>

// An input rule that upper-cases what is typed (vehicle numbers); the caret stays where it is.
class CapitalFormatter : public QValidator {
    Q_OBJECT
public:
    // A field's text with its selection.
    struct EditingValue {
        QString text;
        int selectionStart = 0;
        int selectionEnd = 0;
        bool operator==(const EditingValue&) const = default;
    };

    using QValidator::QValidator;

    // The new value with its text upper-cased and its selection unchanged; the old value is not used.
    static EditingValue formatEditUpdate(const EditingValue& oldValue, const EditingValue& newValue);

    State validate(QString& input, int& pos) const override;
};
