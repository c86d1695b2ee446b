/*
 * Pins the rounding and printing of decimals, the mapping between enumerations and their stored
 * indices, and the width at which a window counts as wide. Rounding to a number and printing to
 * text follow different rules, so their results can differ for the same input.
 */
#include "app/utils/constants.h"
#include "app/utils/extensions.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

TEST(Decimals, RoundsTheHundredfoldHalvesAwayFromZero)
{
    struct Case { double in; double out; };
    // The value is multiplied by 100, rounded and divided again: -0.125 becomes -12.5, then -13,
    // then -0.13. For 1.005 the product is just under 100.5, so it rounds to 100 and gives 1.0.
    for (const Case& k : {Case{2.345, 2.35}, Case{1.005, 1.0}, Case{-0.125, -0.13}, Case{0.125, 0.13}, Case{7.0, 7.0},
                          Case{-2.5, -2.5}, Case{0.004, 0.0}}) {
        EXPECT_DOUBLE_EQ(DoubleExtension::toDecimalPlaces(k.in), k.out) << k.in;
    }
    // Finite values can be refused too: a hundred times 1e17 is 1e19.
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN(), 1e17, -1e17}) {
        EXPECT_THROW(DoubleExtension::toDecimalPlaces(bad), std::domain_error) << bad;
    }
}

TEST(Decimals, PrintsTwoDigitsCorrectlyRounded)
{
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(2.5), QStringLiteral("2.50"));
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(3), QStringLiteral("3.00"));
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(1.005), QStringLiteral("1.00"));  // 1.005 is stored just below
    // The stored double lies just below 2.675, so the text ends in 67. Multiplying by 100 first
    // would give exactly 267.5 and round up to 2.68.
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(2.675), QStringLiteral("2.67"));
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(1234567.891), QStringLiteral("1234567.89"));
}

TEST(Enumerations, StoredIndicesReadBackAndPrintWithTheirType)
{
    EXPECT_EQ(enumFromIndex<DocTypes>(3), DocTypes::returnDoc);
    EXPECT_EQ(enumFromIndex<ActionTypes>(4), ActionTypes::download);
    // Index 4 is the last action, so 5 is the first one refused.
    EXPECT_THROW(enumFromIndex<ActionTypes>(5), std::out_of_range);
    EXPECT_THROW(enumFromIndex<ProductType>(-1), std::out_of_range);
    EXPECT_EQ(enumText(ActionTypes::create), QStringLiteral("ActionTypes.create"));
    // The trailing underscore, needed because delete is a C++ keyword, is left out of the text.
    EXPECT_EQ(enumText(ActionTypes::delete_), QStringLiteral("ActionTypes.delete"));
    EXPECT_EQ(enumIndex(AuthStatus::userdeleted), 5);
    EXPECT_EQ(enumCount<ListenerTables>(), 8);
    // The limit is exclusive: 600 is still narrow.
    EXPECT_FALSE(Constants(600).isWideWindow);
    EXPECT_TRUE(Constants(601).isWideWindow);
}
