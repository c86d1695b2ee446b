/*
 * Converts amounts between units of one category by way of that category's default unit. The
 * tables give each unit a factor, the checked lookups turn a category and unit index into a row,
 * and the public methods do their arithmetic on what those lookups return. Bad indexes surface as
 * exceptions, except that the name lookup answers a negative one with an empty text.
 */
#include "unit_of_measures.h"

#include <array>
#include <stdexcept>
#include <string>

namespace {

// The factor is how many default units one of this unit makes: a foot is 0.3048 meter.
struct UnitRow {
    const char* displayName;
    double factor;
};

// N is deduced from the array, so a missing or extra row fails the assertion below. The order is
// not checked: row i must describe the enum value with index i.
template <class Family, std::size_t N>
QList<Unit> family(UnitCategory category, const UnitRow (&rows)[N])
{
    static_assert(N == EnumNames<Family>::names.size());
    QList<Unit> units;
    for (int index = 0; index < int(N); ++index) {
        units.append(Unit{category, index, enumName(Family(index)), QString::fromLatin1(rows[index].displayName),
                          rows[index].factor});
    }
    return units;
}

const UnitRow areaRows[]{{"Square Meter", 1.0}, {"Square Foot", 0.092903}};
const UnitRow individualRows[]{{"Each", 1.0}, {"Piece", 1.0},  {"Box", 1.0},  {"Carton", 1.0},
                               {"Bag", 1.0},  {"Bottle", 1.0}, {"Can", 1.0},  {"Jar", 1.0},
                               {"Tube", 1.0}, {"Sheet", 1.0},  {"Pack", 1.0}, {"Bundle", 1.0}};
const UnitRow lengthRows[]{{"Meter", 1.0}, {"Yard", 0.9144}, {"Foot", 0.3048}, {"Inch", 0.0254}};
const UnitRow volumeRows[]{
    {"Gallon", 3.78541}, {"Liter", 1.0}, {"Milliliter", 0.001}, {"Cubic Meter", 1000.0}, {"Cubic Foot", 28.3168}};
const UnitRow weightRows[]{{"Ounce", 0.0283495},   {"Pound", 0.453592},  {"Kilogram", 1.0},        {"Gram", 0.001},
                           {"Miligram", 0.000001}, {"Ton(US)", 907.185}, {"Tonne(Metric)", 1000.0}};

// Indexed by UnitCategory.
const std::array<QList<Unit>, 5> unitsByCategory{
    family<AreaUnit>(UnitCategory::area, areaRows),
    family<IndividualUnit>(UnitCategory::individualUnits, individualRows),
    family<LengthUnit>(UnitCategory::length, lengthRows),
    family<VolumeUnit>(UnitCategory::volume, volumeRows),
    family<WeightUnit>(UnitCategory::weight, weightRows),
};

// Same order as unitsByCategory. A default's factor must be 1.0, because the conversions to and
// from it return the amount untouched when the unit is the default itself.
constexpr std::array<int, 5> defaultUnitIndex{enumIndex(AreaUnit::SquareMeter), enumIndex(IndividualUnit::Each),
                                              enumIndex(LengthUnit::Meter), enumIndex(VolumeUnit::Liter),
                                              enumIndex(WeightUnit::Kilogram)};

void checkNotNegative(int index)
{
    if (index < 0)
        throw std::invalid_argument("Invalid unit index");
}

// A negative index gives std::invalid_argument and one past the end std::out_of_range, so callers
// can tell them apart.
const QList<Unit>& unitsOf(int category)
{
    checkNotNegative(category);
    if (category >= int(unitsByCategory.size()))
        throw std::out_of_range("Unit category index " + std::to_string(category) + " is out of range");
    return unitsByCategory[std::size_t(category)];
}

const Unit& unitOf(int category, int unit)
{
    // The category is checked first; the error text below needs a valid one for its name.
    const QList<Unit>& units = unitsOf(category);
    checkNotNegative(unit);
    if (unit >= units.size()) {
        throw std::out_of_range("Unit index " + std::to_string(unit) + " is out of range for "
                                + enumName(UnitCategory(category)).toStdString());
    }
    return units[unit];
}

int defaultIndexOf(int category)
{
    unitsOf(category); // checks the category
    return defaultUnitIndex[std::size_t(category)];
}

} // namespace

Unit UnitCategoryExtension::defaultUnit(UnitCategory category)
{
    const int index = enumIndex(category);
    return unitOf(index, defaultIndexOf(index));
}

QList<Unit> UnitConverter::getUnitsForCategory(int category) const
{
    return unitsOf(category);
}

Unit UnitConverter::getUnitForCategory(int category, int unit) const
{
    return unitOf(category, unit);
}

double UnitConverter::convert(int category, int from, int to, double x) const
{
    // 12 inches to feet: 12 * 0.0254 / 0.3048 = 1. Individual units all have factor 1.0, so a box
    // converts to one piece.
    return x * unitOf(category, from).conversionFactor / unitOf(category, to).conversionFactor;
}

double UnitConverter::convertToDefaultUnit(int category, int unit, double x) const
{
    // Checked before the category, so a negative unit is reported as such even when the category
    // is too large.
    checkNotNegative(unit);
    const int defaultIndex = defaultIndexOf(category);
    return unit == defaultIndex ? x : convert(category, unit, defaultIndex, x);
}

double UnitConverter::convertFromDefaultUnit(int category, int unit, double x) const
{
    checkNotNegative(unit);
    const int defaultIndex = defaultIndexOf(category);
    // 2 kilograms to grams: 2 * 1.0 / 0.001 = 2000. The default unit skips the arithmetic and so
    // cannot pick up rounding.
    return unit == defaultIndex ? x : convert(category, defaultIndex, unit, x);
}

QString UnitConverter::getUnitName(int category, int unit) const
{
    // Negative indexes yield an empty name here, but too large ones still throw from unitOf.
    if (category < 0 || unit < 0)
        return QString();
    return unitOf(category, unit).displayName;
}
