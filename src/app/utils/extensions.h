#pragma once

#include <QString>

namespace DoubleExtension {

// x rounded to the nearest hundredth, halves away from zero, computed on the double x * 100.
// Fails with std::domain_error when x is not finite or x * 100 does not fit a 64-bit integer.
double toDecimalPlaces(double x);

// x with exactly two digits after the decimal point, correctly rounded from the stored double.
QString toDecimalPlacesString(double x);

} // namespace DoubleExtension
