/*
 * Rewrites a field's text in upper case during validation, by way of formatEditUpdate, and never
 * refuses any input.
 */
#include "capital_formatter.h"

CapitalFormatter::EditingValue CapitalFormatter::formatEditUpdate(const EditingValue&, const EditingValue& newValue)
{
    EditingValue formatted = newValue;
    formatted.text = newValue.text.toUpper();
    return formatted;
}

QValidator::State CapitalFormatter::validate(QString& input, int&) const
{
    input = formatEditUpdate({}, {input, 0, 0}).text;
    return Acceptable;
}
