#include "app/domain/constants.h"
#include "app/domain/extensions.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

TEST(Decimals, RoundsTheHundredfoldHalvesAwayFromZero)
{
    struct Case {
        double in;
        double out;
    };
    for (const Case& k : {Case{2.345, 2.35}, Case{1.005, 1.0}, Case{-0.125, -0.13}, Case{0.125, 0.13}, Case{7.0, 7.0},
                          Case{-2.5, -2.5}, Case{0.004, 0.0}}) {
        EXPECT_DOUBLE_EQ(DoubleExtension::toDecimalPlaces(k.in), k.out) << k.in;
    }
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN(), 1e17, -1e17}) {
        EXPECT_THROW(DoubleExtension::toDecimalPlaces(bad), std::domain_error) << bad;
    }
}

TEST(Decimals, PrintsTwoDigitsCorrectlyRounded)
{
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(2.5), QStringLiteral("2.50"));
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(3), QStringLiteral("3.00"));
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(1.005), QStringLiteral("1.00")); // 1.005 is stored just below
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(1234567.891), QStringLiteral("1234567.89"));
}

// The text and the number follow one rule: the hundredfold of the double, halves away from
// zero. So a figure stored as toDecimalPlaces made it shows with the same digits.
TEST(Decimals, TextAndNumberRoundAlike)
{
    struct Case {
        double in;
        const char* text;
    };
    const Case cases[] = {
        {0.125, "0.13"}, // an exact half
        {-0.125, "-0.13"}, // halves go away from zero on both sides
        {0.375, "0.38"},   {-2.5, "-2.50"},  {0.005, "0.01"},
        {-0.005, "-0.01"}, {2.675, "2.68"}, // stored just below 2.675, but its hundredfold is exactly 267.5
        {2.345, "2.35"}, // hundredfold just above 234.5
        {1.005, "1.00"}, // hundredfold just below 100.5
        {0.285, "0.28"}, // hundredfold 28.499999999999996
        {8.345, "8.35"},   {-0.001, "0.00"}, // no negative zero
        {0.0, "0.00"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(DoubleExtension::toDecimalPlacesString(k.in), QString::fromLatin1(k.text)) << k.in;
        EXPECT_EQ(DoubleExtension::toDecimalPlacesString(k.in).toDouble(), DoubleExtension::toDecimalPlaces(k.in))
            << k.in;
    }
    // Beyond the number's range the text still shows the value.
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(1e17), QStringLiteral("100000000000000000.00"));
    EXPECT_EQ(DoubleExtension::toDecimalPlacesString(-std::numeric_limits<double>::infinity()), QStringLiteral("-inf"));
}

TEST(Enumerations, StoredIndicesReadBackAndPrintWithTheirType)
{
    EXPECT_EQ(enumFromIndex<DocTypes>(3), DocTypes::returnDoc);
    EXPECT_EQ(enumFromIndex<ActionTypes>(4), ActionTypes::download);
    EXPECT_THROW(enumFromIndex<ActionTypes>(5), std::out_of_range);
    EXPECT_THROW(enumFromIndex<ProductType>(-1), std::out_of_range);
    EXPECT_EQ(enumText(ActionTypes::create), QStringLiteral("ActionTypes.create"));
    EXPECT_EQ(enumText(ActionTypes::delete_), QStringLiteral("ActionTypes.delete"));
    EXPECT_EQ(enumIndex(AuthStatus::userdeleted), 5);
    EXPECT_EQ(enumCount<ListenerTables>(), 8);
    EXPECT_FALSE(Constants(600).isWideWindow);
    EXPECT_TRUE(Constants(601).isWideWindow);
}
