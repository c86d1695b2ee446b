#pragma once

#include <QString>

namespace DoubleExtension {

// x rounded to the nearest hundredth, halves away from zero, computed on the double x * 100
// (2.345 gives 2.35 and 1.005 gives 1.0: their hundredfolds lie just above and below the half).
// Fails with std::domain_error when x is not finite or x * 100 does not fit a 64-bit integer.
double toDecimalPlaces(double x);

// x with exactly two digits after the decimal point, by the same rule as toDecimalPlaces, so a
// figure shows as it is stored (0.125 gives "0.13"). A value beyond that rule's range prints
// its own digits ("inf", "1e+17" as "100000000000000000.00").
QString toDecimalPlacesString(double x);

// The shortest text that reads back as x, always with a decimal point or an exponent: 1.0, 2.5,
// 0.33, 1e+21. Plain digits from 1e-6 up to 1e21, an exponent outside. "nan", "inf", "-inf" for
// values that are not finite.
QString toShortestString(double x);

} // namespace DoubleExtension
