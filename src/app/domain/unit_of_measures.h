#pragma once

#include "platform/core/named_enum.h"

#include <QList>
#include <QString>

// The unit category of a product (its base unit), stored by index.
enum class UnitCategory { area, individualUnits, length, volume, weight };

template <>
struct EnumNames<UnitCategory> {
    static constexpr std::string_view type = "UnitCategory";
    static constexpr std::array<std::string_view, 5> names{"area", "individualUnits", "length", "volume", "weight"};
};

// The units of each category in index order (a status row stores that index). Their names are the
// units' type keys.
enum class AreaUnit { SquareMeter, SquareFoot };
enum class IndividualUnit { Each, Piece, Box, Carton, Bag, Bottle, Can, Jar, Tube, Sheet, Pack, Bundle };
enum class LengthUnit { Meter, Yard, Foot, Inch };
enum class VolumeUnit { Gallon, Liter, Milliliter, CubicMeter, CubicFoot };
enum class WeightUnit { Ounce, Pound, Kilogram, Gram, Miligram, Ton, Tonne };

template <>
struct EnumNames<AreaUnit> {
    static constexpr std::string_view type = "AreaUnit";
    static constexpr std::array<std::string_view, 2> names{"squareMeter", "squareFoot"};
};
template <>
struct EnumNames<IndividualUnit> {
    static constexpr std::string_view type = "IndividualUnit";
    static constexpr std::array<std::string_view, 12> names{"each", "piece", "box",  "carton", "bag",  "bottle",
                                                            "can",  "jar",   "tube", "sheet",  "pack", "bundle"};
};
template <>
struct EnumNames<LengthUnit> {
    static constexpr std::string_view type = "LengthUnit";
    static constexpr std::array<std::string_view, 4> names{"meter", "yard", "foot", "inch"};
};
template <>
struct EnumNames<VolumeUnit> {
    static constexpr std::string_view type = "VolumeUnit";
    static constexpr std::array<std::string_view, 5> names{"gallon", "liter", "milliliter", "cubicMeter", "cubicFoot"};
};
template <>
struct EnumNames<WeightUnit> {
    static constexpr std::string_view type = "WeightUnit";
    static constexpr std::array<std::string_view, 7> names{"ounce",     "pound", "kilogram", "gram",
                                                           "milligram", "ton",   "tonne"};
};

// One unit of measure: its place in its category, its type key, the name shown to users and the
// value of one of it in the category's default unit.
struct Unit {
    UnitCategory category = UnitCategory::individualUnits;
    int index = 0;
    QString type;
    QString displayName;
    double conversionFactor = 1.0;

    bool operator==(const Unit&) const = default;
};

namespace UnitCategoryExtension {
// The unit with factor 1.0 in which measures of the category are stored; not always index 0.
Unit defaultUnit(UnitCategory category);
} // namespace UnitCategoryExtension

// Converts measures between the units of a category; made per use, holds nothing, never rounds.
// Categories and units are the stored indices. A negative index fails with std::invalid_argument
// "Invalid unit index"; an index past the end of its list fails with std::out_of_range.
class UnitConverter {
public:
    QList<Unit> getUnitsForCategory(int category) const;
    Unit getUnitForCategory(int category, int unit) const;
    // x times the factor of `from`, divided by the factor of `to`.
    double convert(int category, int from, int to, double x) const;
    double convertToDefaultUnit(int category, int unit, double x) const;
    double convertFromDefaultUnit(int category, int unit, double x) const;
    // "" when either index is negative.
    QString getUnitName(int category, int unit) const;
};
