/*
 * Checks the unit converter against a hand-written table of every unit, addressed by category
 * index and unit index. A conversion goes through the category's default unit, whose factor is 1:
 * multiplying by a unit's factor leads to it and dividing leads away from it. The tests first fix
 * the lists and defaults, then the arithmetic, and last what happens to indices outside the lists,
 * where negative and too large values fail in different ways.
 */
#include "app/domain/unit_of_measures.h"

#include <gtest/gtest.h>

namespace {

// The factor says how many default units one of this unit makes: a yard is 0.9144 metres, so 2
// yards are 1.8288 metres.
struct UnitCase {
    int category;
    int unit;
    const char* type;
    const char* name;
    double factor;
};

// Every unit of every category, in index order.
const UnitCase allUnits[] = {
    {0, 0, "squareMeter", "Square Meter", 1.0},
    {0, 1, "squareFoot", "Square Foot", 0.092903},
    {1, 0, "each", "Each", 1.0},
    {1, 1, "piece", "Piece", 1.0},
    {1, 2, "box", "Box", 1.0},
    {1, 3, "carton", "Carton", 1.0},
    {1, 4, "bag", "Bag", 1.0},
    {1, 5, "bottle", "Bottle", 1.0},
    {1, 6, "can", "Can", 1.0},
    {1, 7, "jar", "Jar", 1.0},
    {1, 8, "tube", "Tube", 1.0},
    {1, 9, "sheet", "Sheet", 1.0},
    {1, 10, "pack", "Pack", 1.0},
    {1, 11, "bundle", "Bundle", 1.0},
    {2, 0, "meter", "Meter", 1.0},
    {2, 1, "yard", "Yard", 0.9144},
    {2, 2, "foot", "Foot", 0.3048},
    {2, 3, "inch", "Inch", 0.0254},
    {3, 0, "gallon", "Gallon", 3.78541},
    {3, 1, "liter", "Liter", 1.0},
    {3, 2, "milliliter", "Milliliter", 0.001},
    {3, 3, "cubicMeter", "Cubic Meter", 1000.0},
    {3, 4, "cubicFoot", "Cubic Foot", 28.3168},
    {4, 0, "ounce", "Ounce", 0.0283495},
    {4, 1, "pound", "Pound", 0.453592},
    {4, 2, "kilogram", "Kilogram", 1.0},
    {4, 3, "gram", "Gram", 0.001},
    {4, 4, "milligram", "Miligram", 0.000001},
    {4, 5, "ton", "Ton(US)", 907.185},
    {4, 6, "tonne", "Tonne(Metric)", 1000.0},
};

// Indexed by category and adding up to the 30 rows above. A count is also the first invalid unit
// index of its category, which the failure tests use.
const int unitCounts[] = {2, 12, 4, 5, 7};
const int defaultUnits[] = {0, 0, 0, 1, 2}; // square metre, each, metre, litre, kilogram

} // namespace

TEST(Units, EveryCategoryListsItsUnitsInIndexOrder)
{
    const UnitConverter converter;
    // Guards the table itself: a row dropped from it would otherwise just go unchecked.
    ASSERT_EQ(int(std::size(allUnits)), 30);
    for (int category = 0; category < enumCount<UnitCategory>(); ++category) {
        const QList<Unit> units = converter.getUnitsForCategory(category);
        ASSERT_EQ(units.size(), unitCounts[category]) << category;
        for (const Unit& unit : units)
            EXPECT_EQ(unit.category, UnitCategory(category));
    }
    for (const UnitCase& k : allUnits) {
        SCOPED_TRACE(k.type);
        const Unit unit = converter.getUnitsForCategory(k.category).at(k.unit);
        EXPECT_EQ(unit.index, k.unit);
        EXPECT_EQ(unit.type, QString::fromLatin1(k.type));
        EXPECT_EQ(unit.displayName, QString::fromLatin1(k.name));
        // An exact comparison is right here, since the factor is a stored constant and not a
        // computed result.
        EXPECT_EQ(unit.conversionFactor, k.factor);
        // The single lookup and the list must agree on the whole unit, not just on its index.
        EXPECT_EQ(converter.getUnitForCategory(k.category, k.unit), unit);
        EXPECT_EQ(converter.getUnitName(k.category, k.unit), QString::fromLatin1(k.name));
    }
}

TEST(Units, EachCategoryStoresInItsDefaultUnit)
{
    for (int category = 0; category < enumCount<UnitCategory>(); ++category) {
        const Unit unit = UnitCategoryExtension::defaultUnit(UnitCategory(category));
        EXPECT_EQ(unit.index, defaultUnits[category]) << category;
        // The default unit needs a factor of exactly 1, or values converted to it would be scaled
        // once more when read in it.
        EXPECT_EQ(unit.conversionFactor, 1.0) << category;
    }
    // Volume and weight are the two categories whose default is not their first unit, so taking
    // index 0 would go wrong here.
    EXPECT_EQ(UnitCategoryExtension::defaultUnit(UnitCategory::volume).type, QStringLiteral("liter"));
    EXPECT_EQ(UnitCategoryExtension::defaultUnit(UnitCategory::weight).type, QStringLiteral("kilogram"));
}

TEST(Units, EveryUnitConvertsToAndFromItsDefaultUnitWithoutRounding)
{
    const UnitConverter converter;
    for (const UnitCase& k : allUnits) {
        SCOPED_TRACE(k.type);
        for (double x : {0.0, 1.0, 7.25, 1234.5678}) {
            // Compared bit for bit: one multiplication or one division, with no rounding to a
            // number of decimals in between.
            EXPECT_EQ(converter.convertToDefaultUnit(k.category, k.unit, x), x * k.factor);
            EXPECT_EQ(converter.convertFromDefaultUnit(k.category, k.unit, x), x / k.factor);
            // A product divided by the same factor again can differ in its last bits, so the round
            // trip alone is compared with a small tolerance.
            EXPECT_DOUBLE_EQ(converter.convertFromDefaultUnit(k.category, k.unit,
                                                              converter.convertToDefaultUnit(k.category, k.unit, x)),
                             x);
            const int defaultUnit = defaultUnits[k.category];
            // Dividing by 1.0 mirrors the second half of the route, from the default unit to the
            // target.
            EXPECT_EQ(converter.convert(k.category, k.unit, defaultUnit, x), x * k.factor / 1.0);
        }
    }
}

TEST(Units, KnownConversions)
{
    const UnitConverter c;
    EXPECT_EQ(c.convertToDefaultUnit(4, 3, 500), 0.5);
    EXPECT_EQ(c.convertFromDefaultUnit(4, 3, 0.5), 500.0);
    EXPECT_EQ(c.convertToDefaultUnit(3, 4, 1), 28.3168);
    EXPECT_EQ(c.convertFromDefaultUnit(3, 0, 3.78541), 1.0);
    EXPECT_EQ(c.convertToDefaultUnit(2, 0, 7.25), 7.25);
    // The sum is slightly more than 0.3 in binary, and that excess must survive, which a rounding
    // step would remove.
    EXPECT_EQ(c.convertFromDefaultUnit(3, 1, 0.1 + 0.2), 0.1 + 0.2);
    // One metre in inches is 1 / 0.0254, kept at full double precision.
    EXPECT_EQ(c.convertFromDefaultUnit(2, 3, 1), 39.37007874015748);
    EXPECT_EQ(c.convert(4, 1, 0, 1), 0.453592 / 0.0283495); // pound to ounce, through the factors
    // All 12 counting units have factor 1, so a box converts to a piece, or to any other of them,
    // with the number unchanged.
    for (int from = 0; from < 12; ++from) {
        for (int to = 0; to < 12; ++to)
            EXPECT_EQ(c.convert(1, from, to, 3.3), 3.3);
    }
}

TEST(Units, NamesOfNegativeIndicesAreEmpty)
{
    const UnitConverter c;
    EXPECT_EQ(c.getUnitName(-1, 0), QString());
    EXPECT_EQ(c.getUnitName(4, -1), QString());
    // One negative index is enough for an empty name, even beside a unit index that is too large.
    EXPECT_EQ(c.getUnitName(-7, 99), QString());
    EXPECT_EQ(c.getUnitName(4, 6), QStringLiteral("Tonne(Metric)"));
    EXPECT_EQ(c.getUnitName(4, 4), QStringLiteral("Miligram"));
}

TEST(Units, IndicesOutsideTheListsFailCleanly)
{
    const UnitConverter c;
    // Checks type and message together, which EXPECT_THROW cannot do. An exception of another type
    // leaves the lambda and fails the test.
    auto expectInvalid = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Invalid unit index");
        }
    };
    expectInvalid([&] { c.getUnitForCategory(-1, 0); });
    expectInvalid([&] { c.getUnitForCategory(2, -1); });
    expectInvalid([&] { c.getUnitsForCategory(-1); });
    expectInvalid([&] { c.convertToDefaultUnit(-1, 0, 1.0); });
    expectInvalid([&] { c.convertToDefaultUnit(4, -2, 1.0); });
    expectInvalid([&] { c.convertFromDefaultUnit(-1, 0, 1.0); });
    expectInvalid([&] { c.convertFromDefaultUnit(4, -1, 1.0); });
    expectInvalid([&] { c.convert(4, -1, 0, 1.0); });
    expectInvalid([&] { c.convert(4, 0, -1, 1.0); });

    // An index equal to the count is the first one past the end: weight has units 0 to 6, so 7
    // must throw. getUnitName throws here too, although it answers negative indices with an empty
    // name.
    for (int category = 0; category < enumCount<UnitCategory>(); ++category) {
        EXPECT_THROW(c.getUnitForCategory(category, unitCounts[category]), std::out_of_range) << category;
        EXPECT_THROW(c.convertToDefaultUnit(category, unitCounts[category], 1.0), std::out_of_range) << category;
        EXPECT_THROW(c.convertFromDefaultUnit(category, unitCounts[category], 1.0), std::out_of_range) << category;
        EXPECT_THROW(c.getUnitName(category, unitCounts[category]), std::out_of_range) << category;
    }
    EXPECT_THROW(c.getUnitForCategory(2, 4), std::out_of_range); // length has four units
    EXPECT_THROW(c.getUnitsForCategory(5), std::out_of_range);
    EXPECT_THROW(c.convertToDefaultUnit(5, 0, 1.0), std::out_of_range);
    EXPECT_THROW(c.getUnitName(5, 0), std::out_of_range);
    // The source unit is valid, so this shows that the target index is checked as well.
    EXPECT_THROW(c.convert(2, 0, 9, 1.0), std::out_of_range);
}
