/*
 * Checks the JSON arrays that hold one value for each piece: stages as whole indices and measures
 * as decimals. The tests cover writing, reading back and rounding, then compare the fast readers
 * with Qt's JSON parser, which serves as the reference for both accepted numbers and refusals.
 * plainNumbers is the shared fast path for UTF-16 and UTF-8 text; appendStageIndices and
 * appendMeasures read UTF-8 onto the end of a list and are held to the results of the one-array
 * readers.
 */
#include "app/domain/inventory_records/piece_arrays.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <optional>
#include <random>

using namespace PieceArrays;

TEST(PieceArrays, StagesAreWrittenCompactlyAndReadBack)
{
    const QList<Stages> fg{Stages::saleFG, Stages::saleFG, Stages::saleFG};
    EXPECT_EQ(statesMapToJson(fg), QStringLiteral("[4,4,4]"));
    // Each stage is written as its enum index. 19 is the last one that reads back as a stage; 20
    // is refused further down.
    EXPECT_EQ(statesMapToJson({Stages::none, Stages::purchaseStaging, Stages::saleReturn}),
              QStringLiteral("[0,13,19]"));
    EXPECT_EQ(statesMapToJson({}), QStringLiteral("[]"));
    EXPECT_EQ(statesMapFromJson(QStringLiteral("[4,4,4]")), fg);
    // The server's re-encoding and a foreign writer's decimals read the same as our own text.
    EXPECT_EQ(statesMapFromJson(QStringLiteral("[ 4, 4.0, 4e0 ]")), fg);
    EXPECT_TRUE(statesMapFromJson(QStringLiteral("[]")).isEmpty());
    // Whole numbers outside the stages are readable as indices, not as stages.
    EXPECT_EQ(stageIndicesFromJson(QStringLiteral("[-1,-1]")), (QList<int>{-1, -1}));
}

TEST(PieceArrays, MeasuresAreWrittenInShortestFormWithADecimalPoint)
{
    struct Case {
        QList<double> measures;
        QString text;
    };
    // The shortest digits that read back as the same double are written, so 0.1 + 0.2 needs all of
    // 0.30000000000000004. A whole number gets ".0", while a number with an exponent stays without
    // a point.
    for (const Case& k :
         {Case{{1.0, 2.5}, QStringLiteral("[1.0,2.5]")}, Case{{0.5, 0.5, 0.5}, QStringLiteral("[0.5,0.5,0.5]")},
          Case{{0.0, 0.33, 100000.0}, QStringLiteral("[0.0,0.33,100000.0]")},
          Case{{0.1 + 0.2}, QStringLiteral("[0.30000000000000004]")},
          Case{{1e21, 1e-7}, QStringLiteral("[1e+21,1e-07]")}, Case{{}, QStringLiteral("[]")}}) {
        EXPECT_EQ(unitValueToJson(k.measures), k.text);
        EXPECT_EQ(unitValueFromJson(k.text), k.measures) << k.text.toStdString();
    }
    // JSON has no notation for infinity or NaN, so one such value makes the whole write fail.
    for (double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(unitValueToJson({1.0, bad}), std::domain_error);
}

TEST(PieceArrays, MeasuresFromTheServerReadAsOurOwn)
{
    const QList<double> expected{1.0, 2.0};
    for (const char* text : {"[1, 2]", "[1.0, 2.0]", "[1.0,2.0]", "[1,2]", "[1e0, 0.2e1]"})
        EXPECT_EQ(unitValueFromJson(QString::fromLatin1(text)), expected) << text;
}

TEST(PieceArrays, MalformedArraysFailToRead)
{
    // These fail in both readers, since the text is either no array or holds an element that is
    // not a number.
    for (const char* text : {"", "[1,2", "{\"a\":1}", "3", "[\"1\"]", "[null]", "[[1]]", "[true]"}) {
        EXPECT_THROW(unitValueFromJson(QString::fromLatin1(text)), std::invalid_argument) << text;
        EXPECT_THROW(statesMapFromJson(QString::fromLatin1(text)), std::invalid_argument) << text;
    }
    // These are proper numbers but no stages: a fraction, a value too large for an int, and
    // indices just past either end of the range.
    for (const char* text : {"[1.5]", "[3e9]", "[20]", "[-1]"})
        EXPECT_THROW(statesMapFromJson(QString::fromLatin1(text)), std::invalid_argument) << text;
}

TEST(PieceArrays, MeasuresRoundToTheHundredthAsTheyAreShown)
{
    struct Case {
        double in;
        double out;
    };
    // The hundredfold decides, as in DoubleExtension: 2.675 times 100 gives exactly 267.5 and
    // rounds up to 2.68, while 1.005 times 100 stays just below 100.5 and gives 1.0.
    for (const Case& k :
         {Case{0.125, 0.13}, Case{-0.125, -0.13}, Case{1.0, 1.0}, Case{0.0025, 0.0}, Case{2.5, 2.5}, Case{0.015, 0.02},
          Case{1.005, 1.0}, Case{2.675, 2.68}, Case{0.375, 0.38}, Case{0.3333333, 0.33}, Case{123456.789, 123456.79}}) {
        EXPECT_EQ(roundMeasure(k.in), k.out) << k.in;
    }
    EXPECT_EQ(unitValueToJson({roundMeasure(0.125), roundMeasure(1.0)}), QStringLiteral("[0.13,1.0]"));
    EXPECT_THROW(roundMeasure(std::numeric_limits<double>::quiet_NaN()), std::domain_error);
}

// The measures as the JSON parser reads them, or none where it refuses the text.
static std::optional<QList<double>> parsedByQt(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON can also be an object, which counts as refused here because the readers take
    // arrays only.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<double> numbers;
    for (const QJsonValue& element : document.array()) {
        // One element of another type refuses the whole array; nothing is skipped, so positions
        // still match the pieces.
        if (!element.isDouble())
            return std::nullopt;
        numbers.append(element.toDouble());
    }
    return numbers;
}

// Stored arrays are read without the JSON parser where they are plain; every text, plain or not,
// must read exactly as the parser reads it: the same numbers to the last bit, the same refusals.
TEST(PieceArrays, EveryArrayReadsAsTheJsonParserReadsIt)
{
    // No results are listed, because parsedByQt supplies them. The texts probe odd spacing, the
    // edges of exact integers (9007199254740993 is 2^53 + 1, which no double holds), overflow and
    // underflow, and spellings that JSON forbids, such as leading zeros, a bare point or a plus
    // sign.
    for (const char* text : {"[]",
                             "[ ]",
                             " [1] ",
                             "[\t1\n,\r2]",
                             "[ 4, 4.0, 4e0 ]",
                             "[1E5,2e+3,3e-2]",
                             "[-0]",
                             "[-0.0]",
                             "[0.1,0.2]",
                             "[9007199254740993]",
                             "[-9223372036854775808]",
                             "[9223372036854775807]",
                             "[9223372036854775808]",
                             "[123456789012345678901234567890]",
                             "[0.1234567890123456789012345678901234567890]",
                             "[1e400]",
                             "[1e-400]",
                             "[2.2250738585072011e-308]",
                             "[00]",
                             "[01]",
                             "[1.]",
                             "[.5]",
                             "[+1]",
                             "[1,]",
                             "[,1]",
                             "[1 2]",
                             "[1]x",
                             "[-]",
                             "[1e]",
                             "[1e+]",
                             "[--1]",
                             "[0x10]",
                             "[NaN]",
                             "[Infinity]",
                             "[1,[2]]",
                             "[\"1\"]",
                             "[1,null]",
                             "[",
                             "]",
                             ""}) {
        const QString json = QString::fromLatin1(text);
        const std::optional<QList<double>> expected = parsedByQt(json);
        if (!expected) {
            EXPECT_THROW(unitValueFromJson(json), std::invalid_argument) << text;
            continue;
        }
        QList<double> read;
        EXPECT_NO_THROW(read = unitValueFromJson(json)) << text;
        // Stops the test on a different length, as the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(read.size(), expected->size()) << text;
        for (qsizetype i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i], expected->at(i)) << text;
            // Zero and negative zero compare equal, so the sign needs a check of its own for
            // "[-0.0]".
            EXPECT_EQ(std::signbit(read[i]), std::signbit(expected->at(i))) << text;
        }
    }
}

// Numbers of up to 15 digits are read by a shortcut of their own; random ones of every length
// and scale around it, in text and in UTF-8, read to the last bit as the parser reads them.
TEST(PieceArrays, ShortAndLongDecimalsReadAsTheJsonParserReadsThem)
{
    // The fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::mt19937_64 random(1234567);
    QStringList elements;
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 1 to 18 digits, on both sides of the 15 where the shortcut ends.
        const int digits = 1 + int(random() % 18);
        QString number = QString::number(random() % 1'000'000'000'000'000'000ULL).left(digits);
        const int point = int(random() % (digits + 1));
        // The point goes only between two digits, since JSON allows neither ".5" nor "5."; 1234
        // with point 2 becomes 12.34. At 0 or past the last digit the number stays whole.
        if (point > 0 && point < number.size())
            number.insert(point, QLatin1Char('.'));
        elements << (random() % 2 ? QStringLiteral("-") : QString()) + number;
    }
    const QString json = "[" + elements.join(",") + "]";
    const std::optional<QList<double>> expected = parsedByQt(json);
    ASSERT_TRUE(expected);
    // Calling plainNumbers directly proves that the fast path itself takes the text;
    // unitValueFromJson would not tell which way it was read.
    const std::optional<QList<double>> read = plainNumbers(json);
    ASSERT_TRUE(read);
    QList<double> readAsUtf8;
    ASSERT_TRUE(plainNumbers(QByteArrayView(json.toUtf8()), readAsUtf8));
    ASSERT_EQ(read->size(), expected->size());
    ASSERT_EQ(readAsUtf8.size(), expected->size());
    for (qsizetype i = 0; i < expected->size(); ++i) {
        EXPECT_EQ(read->at(i), expected->at(i)) << elements.at(i).toStdString();
        EXPECT_EQ(readAsUtf8.at(i), expected->at(i)) << elements.at(i).toStdString();
    }
}

// Stage indices are written as JSON integers: a whole number written as a real or with an
// exponent is no plain stage array, and neither is anything that is no plain array at all.
TEST(PieceArrays, WholeLiteralsOnlyTakeIntegersAsWritten)
{
    QList<double> numbers;
    // Spaces, a tab and a negative zero are fine in whole literals; the -0 compares equal to 0.
    EXPECT_TRUE(plainNumbers(QByteArrayView(" [ 4 ,-0,\t19 ] "), numbers, PlainNumbers::wholeLiterals));
    EXPECT_EQ(numbers, (QList<double>{4, 0, 19}));
    for (const char* text : {"[4.0]", "[4e0]", "[4E1]", "[4,", "[\"4\"]", "4", "", "[4]x"})
        EXPECT_FALSE(plainNumbers(QByteArrayView(text), numbers, PlainNumbers::wholeLiterals)) << text;
    // The same spellings pass without wholeLiterals, and the list then holds just these two
    // numbers: plainNumbers replaces earlier contents where the append functions add to them.
    EXPECT_TRUE(plainNumbers(QByteArrayView("[4.0,4e0]"), numbers));
    EXPECT_EQ(numbers, (QList<double>{4, 4}));
}

// The UTF-8 readings append to what a list holds, and read (or refuse) every text as the readings
// of one array do; stage arrays of small integers take a shortcut of their own.
TEST(PieceArrays, AppendedReadingsOfUtf8TextReadAsTheOneArrayReadings)
{
    // Nine and ten digits are both tried. 2147483648 is one more than an int holds, so it fails as
    // a stage index but still reads as a measure.
    for (const char* text : {"[]", " [ ] ", "[3,4,10]", "[ 3 , 4 ]\n", "[-12]", "[-0]", "[999999999]", "[1234567890]",
                             "[4.0,1e1]", "[4.5]", "[00]", "[01]", "[1,]", "[-]", "[1 2]", "[1]x", "[\"1\"]", "[",
                             "", "[2147483648]"}) {
        const QString json = QString::fromLatin1(text);
        const QByteArray utf8(text);
        // Both lists start with a value, so a reader that cleared its list instead of appending
        // would be noticed.
        QList<int> stages{7};
        QList<double> measures{7.5};
        // Stays empty when the one-array reader throws, which then requires the appending reader
        // to throw as well.
        std::optional<QList<int>> expectedStages;
        try {
            expectedStages = stageIndicesFromJson(json);
        } catch (const std::invalid_argument&) {
        }
        if (expectedStages) {
            EXPECT_NO_THROW(appendStageIndices(utf8, stages)) << text;
            EXPECT_EQ(stages, QList<int>{7} + *expectedStages) << text;
        } else {
            EXPECT_THROW(appendStageIndices(utf8, stages), std::invalid_argument) << text;
        }
        // Measures get an expectation of their own, since "[4.5]" is refused as stages and
        // accepted here.
        std::optional<QList<double>> expectedMeasures;
        try {
            expectedMeasures = unitValueFromJson(json);
        } catch (const std::invalid_argument&) {
        }
        if (expectedMeasures) {
            EXPECT_NO_THROW(appendMeasures(utf8, measures)) << text;
            EXPECT_EQ(measures, QList<double>{7.5} + *expectedMeasures) << text;
        } else {
            EXPECT_THROW(appendMeasures(utf8, measures), std::invalid_argument) << text;
        }
    }
}
