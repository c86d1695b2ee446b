/*
 * Reads and writes the JSON arrays of stage indices and measures. Reading tries a direct scan of
 * the text first and turns to Qt's JSON parser only when the scan declines, so the parser decides
 * what is an error. A scan may leave part of its numbers in the list, which is why the appending
 * readers remember the old size and cut back to it before the second attempt. Writing goes through
 * one shared array writer that differs only in how an element is formatted.
 */
#include "piece_arrays.h"

#include "app/domain/extensions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace PieceArrays {

namespace {

[[noreturn]] void malformed(const char* column, const char* why)
{
    throw std::invalid_argument(std::string(column) + ": " + why);
}

// A template because the scan runs over both UTF-8 bytes and UTF-16 units.
template <class Char>
bool isJsonSpace(Char c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

template <class Char>
bool isDigit(Char c)
{
    return c >= u'0' && c <= u'9';
}

// A number of at most 15 digits without exponent is its digits over a power of ten, both exact
// doubles, so the one division rounds it as from_chars does, in a fraction of the time.
std::optional<double> shortDecimal(const char* text, int length)
{
    // The text must already have the form of a JSON number; only its length and an exponent are
    // checked here. "12.50" gives mantissa 1250 with two fraction digits, and 1250 / 100 is 12.5.
    static constexpr double powersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = text[0] == '-';
    quint64 mantissa = 0;
    int digits = 0;
    int fraction = -1;
    for (int i = negative ? 1 : 0; i < length; ++i) {
        if (text[i] == '.') {
            fraction = 0;
            continue;
        }
        // Fifteen digits stay below 2^53, up to which a double holds every whole number. Leading
        // zeros count too, so "0.5" has two digits. An exponent letter ends up here as well and
        // leaves the number to from_chars.
        if (text[i] < '0' || text[i] > '9' || ++digits > 15)
            return std::nullopt;
        mantissa = mantissa * 10 + quint64(text[i] - '0');
        if (fraction >= 0)
            ++fraction;
    }
    const double number = fraction > 0 ? double(mantissa) / powersOfTen[fraction] : double(mantissa);
    return negative ? -number : number;
}

// Walks the text once, copying each number into a small buffer while checking it against the JSON
// grammar, then converts the buffer. False means only that this scan does not take the text, not
// that the text is bad.
template <class Char>
// Appends the numbers read to `numbers`; on false some of them may have been appended.
bool readPlain(const Char* at, const Char* const end, QList<double>& numbers, PlainNumbers kind)
{
    const auto skipSpace = [&] {
        while (at != end && isJsonSpace(*at))
            ++at;
    };
    skipSpace();
    if (at == end || *at != u'[')
        return false;
    ++at;
    skipSpace();
    if (at != end && *at == u']') {
        ++at;
    } else {
        for (;;) {
            // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
            char text[32];
            int length = 0;
            const auto take = [&] {
                // A number longer than the buffer makes the scan give up; cutting it short would
                // change its value.
                if (length == int(sizeof text))
                    return false;
                text[length++] = char(*at++);
                return true;
            };
            const auto digits = [&] {
                if (at == end || !isDigit(*at))
                    return false;
                while (at != end && isDigit(*at))
                    if (!take())
                        return false;
                return true;
            };
            if (at != end && *at == u'-' && !take())
                return false;
            // A leading zero stands alone, as JSON demands: in "01" the 1 is then found where a
            // comma or bracket must be, and the scan fails.
            if (at != end && *at == u'0') {
                if (!take())
                    return false;
            } else if (!digits()) {
                return false;
            }
            if (kind == PlainNumbers::wholeLiterals && at != end && (*at == u'.' || *at == u'e' || *at == u'E'))
                return false;
            if (at != end && *at == u'.') {
                if (!take() || !digits())
                    return false;
            }
            if (at != end && (*at == u'e' || *at == u'E')) {
                if (!take())
                    return false;
                if (at != end && (*at == u'+' || *at == u'-') && !take())
                    return false;
                if (!digits())
                    return false;
            }
            double number = 0;
            if (const std::optional<double> exact = shortDecimal(text, length)) {
                number = *exact;
            } else {
                // from_chars reports a value outside a double's range as an error, and such text
                // is left to the caller.
                const auto [stop, failed] = std::from_chars(text, text + length, number);
                if (failed != std::errc() || stop != text + length || !std::isfinite(number))
                    return false;
            }
            // The parser keeps a whole number as an integer, so a negative zero reads as 0.
            numbers.append(number == 0 ? 0.0 : number);
            skipSpace();
            if (at == end)
                return false;
            if (*at == u']') {
                ++at;
                break;
            }
            if (*at != u',')
                return false;
            // The next round must find a number, so a comma before the closing bracket fails.
            ++at;
            skipSpace();
        }
    }
    skipSpace();
    // Anything but white space after the bracket makes the scan fail.
    return at == end;
}

} // namespace

std::optional<QList<double>> plainNumbers(const QString& json, PlainNumbers kind)
{
    QList<double> numbers;
    const auto* begin = reinterpret_cast<const char16_t*>(json.constData());
    if (!readPlain(begin, begin + json.size(), numbers, kind))
        return std::nullopt;
    return numbers;
}

bool plainNumbers(QByteArrayView json, QList<double>& numbers, PlainNumbers kind)
{
    // After a false return the list may hold the numbers read before the scan stopped, so callers
    // must not use it.
    numbers.clear();
    return readPlain(json.data(), json.data() + json.size(), numbers, kind);
}

namespace {

QJsonArray parseArray(const QString& json, const char* column)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        malformed(column, "not valid JSON");
    if (!document.isArray())
        malformed(column, "not a JSON array");
    return document.array();
}

// The numbers of an array of them: a plain one read directly, any other by the parser, which
// refuses what is not such an array (`notNumber` says why when an element is something else).
QList<double> numbersOf(const QString& json, const char* column, const char* notNumber)
{
    if (std::optional<QList<double>> plain = plainNumbers(json))
        return std::move(*plain);
    // Reached for text the scan declined, such as a number longer than its buffer, as well as for
    // malformed text.
    QList<double> numbers;
    for (const QJsonValue& element : parseArray(json, column)) {
        if (!element.isDouble())
            malformed(column, notNumber);
        numbers.append(element.toDouble());
    }
    return numbers;
}

template <class T, class Format>
QString writeArray(const QList<T>& values, Format format)
{
    QString text = QStringLiteral("[");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += format(values[i]);
    }
    return text + QLatin1Char(']');
}

} // namespace

QString statesMapToJson(const QList<Stages>& stages)
{
    return writeArray(stages, [](Stages stage) { return QString::number(enumIndex(stage)); });
}

namespace {

const char* const notWhole = "an element is not a whole number";

void appendIndices(const QList<double>& numbers, QList<int>& indices)
{
    // The list grows once and is filled through a pointer, sparing a check per element. If an
    // element is refused, the list is left at its grown size.
    const qsizetype had = indices.size();
    indices.resize(had + numbers.size());
    int* index = indices.data() + had;
    for (double value : numbers) {
        // The bound applies to both signs, so values from -2147483647 to 2147483647 pass and the
        // cast below stays within int.
        if (value != std::floor(value) || std::fabs(value) > std::numeric_limits<int>::max())
            malformed("statesMap", notWhole);
        *index++ = int(value);
    }
}

// The numbers of UTF-8 text, in a list of the thread's that each call reuses.
const QList<double>& numbersOf(QByteArrayView json, const char* column, const char* notNumber)
{
    // The returned reference points to this list, so its numbers last only until the next call on
    // the same thread.
    thread_local QList<double> numbers;
    if (!plainNumbers(json, numbers))
        numbers = numbersOf(QString::fromUtf8(json), column, notNumber);
    return numbers;
}

} // namespace

QList<int> stageIndicesFromJson(const QString& json)
{
    QList<int> indices;
    appendIndices(numbersOf(json, "statesMap", notWhole), indices);
    return indices;
}

namespace {

// A flat array of JSON integers of at most nine digits, as every stored stage array is, appended
// to `indices` without going through doubles; false (with some appended) for anything else,
// which the general reading then takes.
bool appendSmallIntegers(QByteArrayView json, QList<int>& indices)
{
    // Works directly on the bytes and never throws for odd text; the caller undoes what was
    // appended before a false return.
    const char* at = json.data();
    const char* const end = at + json.size();
    const auto skipSpace = [&] {
        while (at != end && isJsonSpace(*at))
            ++at;
    };
    skipSpace();
    if (at == end || *at++ != '[')
        return false;
    skipSpace();
    if (at != end && *at == ']') {
        ++at;
        skipSpace();
        return at == end;
    }
    for (;;) {
        const bool negative = at != end && *at == '-';
        if (negative)
            ++at;
        const char* const first = at;
        int value = 0;
        // Nine digits give at most 999999999, which fits an int, so the sum needs no overflow
        // check. A tenth digit is left unread and makes the test below fail.
        while (at != end && isDigit(*at) && at - first < 9)
            value = value * 10 + (*at++ - '0');
        // No digit, a leading zero, or more digits than read here: the general reading decides.
        if (at == first || (*first == '0' && at - first > 1) || (at != end && isDigit(*at)))
            return false;
        indices.append(negative ? -value : value);
        skipSpace();
        if (at == end)
            return false;
        if (*at == ']')
            break;
        if (*at++ != ',')
            return false;
        skipSpace();
    }
    // The loop ends on the closing bracket, which is stepped over here before the check for
    // trailing text.
    ++at;
    skipSpace();
    return at == end;
}

} // namespace

void appendStageIndices(QByteArrayView json, QList<int>& indices)
{
    const qsizetype had = indices.size();
    if (appendSmallIntegers(json, indices))
        return;
    // Drops what the quick scan appended before it gave up; otherwise those indices would appear
    // twice. Entries from earlier calls stay.
    indices.resize(had);
    appendIndices(numbersOf(json, "statesMap", notWhole), indices);
}

QList<Stages> statesMapFromJson(const QString& json)
{
    QList<Stages> stages;
    for (int index : stageIndicesFromJson(json)) {
        // The cast to the enum follows only after this check, so no value outside the enum gets
        // into the list.
        if (index < 0 || index >= enumCount<Stages>())
            malformed("statesMap", "an element is not a stage index");
        stages.append(Stages(index));
    }
    return stages;
}

// A refused measure throws from within the writer, so no partial text is returned.
QString unitValueToJson(const QList<double>& measures)
{
    return writeArray(measures, [](double measure) {
        if (!std::isfinite(measure))
            throw std::domain_error("unitValue: a measure is not finite");
        return DoubleExtension::toShortestString(measure);
    });
}

QList<double> unitValueFromJson(const QString& json)
{
    return numbersOf(json, "unitValue", "an element is not a number");
}

void appendMeasures(QByteArrayView json, QList<double>& measures)
{
    const qsizetype had = measures.size();
    if (readPlain(json.data(), json.data() + json.size(), measures, PlainNumbers::any))
        return;
    // Removes the partial result of the scan, then reads the whole text again with the parser as
    // the fallback.
    measures.resize(had);
    measures.append(numbersOf(QString::fromUtf8(json), "unitValue", "an element is not a number"));
}

double roundMeasure(double measure)
{
    // Needed because the text function prints such a value instead of refusing it. A finite value
    // too large for the hundredths rule passes and keeps its own digits.
    if (!std::isfinite(measure))
        throw std::domain_error("roundMeasure: the measure is not finite");
    // The two-decimal text, read back: stored as it is shown.
    return DoubleExtension::toDecimalPlacesString(measure).toDouble();
}

} // namespace PieceArrays
