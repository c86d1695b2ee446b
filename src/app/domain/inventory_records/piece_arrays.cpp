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

bool isJsonSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A flat array of JSON numbers, as every stored row holds, read without building a document:
// a register reads two of them per row. Anything else, or a number this does not read exactly as
// the JSON parser does, gives nothing, and the caller reads the text with the parser instead.
std::optional<QList<double>> numbersOnly(const QString& json)
{
    const char16_t* at = reinterpret_cast<const char16_t*>(json.constData());
    const char16_t* const end = at + json.size();
    const auto skipSpace = [&] {
        while (at != end && isJsonSpace(*at))
            ++at;
    };
    skipSpace();
    if (at == end || *at != u'[')
        return std::nullopt;
    ++at;
    QList<double> numbers;
    skipSpace();
    if (at != end && *at == u']') {
        ++at;
    } else {
        for (;;) {
            // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
            char text[32];
            int length = 0;
            const auto take = [&] {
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
                return std::nullopt;
            if (at != end && *at == u'0') {
                if (!take())
                    return std::nullopt;
            } else if (!digits()) {
                return std::nullopt;
            }
            if (at != end && *at == u'.') {
                if (!take() || !digits())
                    return std::nullopt;
            }
            if (at != end && (*at == u'e' || *at == u'E')) {
                if (!take())
                    return std::nullopt;
                if (at != end && (*at == u'+' || *at == u'-') && !take())
                    return std::nullopt;
                if (!digits())
                    return std::nullopt;
            }
            double number = 0;
            const auto [stop, failed] = std::from_chars(text, text + length, number);
            if (failed != std::errc() || stop != text + length || !std::isfinite(number))
                return std::nullopt;
            // The parser keeps a whole number as an integer, so a negative zero reads as 0.
            numbers.append(number == 0 ? 0.0 : number);
            skipSpace();
            if (at == end)
                return std::nullopt;
            if (*at == u']') {
                ++at;
                break;
            }
            if (*at != u',')
                return std::nullopt;
            ++at;
            skipSpace();
        }
    }
    skipSpace();
    if (at != end)
        return std::nullopt;
    return numbers;
}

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
    if (std::optional<QList<double>> plain = numbersOnly(json))
        return std::move(*plain);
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

QList<int> stageIndicesFromJson(const QString& json)
{
    static const char* const notWhole = "an element is not a whole number";
    const QList<double> numbers = numbersOf(json, "statesMap", notWhole);
    QList<int> indices;
    indices.reserve(numbers.size());
    for (double value : numbers) {
        if (value != std::floor(value) || std::fabs(value) > std::numeric_limits<int>::max())
            malformed("statesMap", notWhole);
        indices.append(int(value));
    }
    return indices;
}

QList<Stages> statesMapFromJson(const QString& json)
{
    QList<Stages> stages;
    for (int index : stageIndicesFromJson(json)) {
        if (index < 0 || index >= enumCount<Stages>())
            malformed("statesMap", "an element is not a stage index");
        stages.append(Stages(index));
    }
    return stages;
}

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

double roundMeasure(double measure)
{
    if (!std::isfinite(measure))
        throw std::domain_error("roundMeasure: the measure is not finite");
    // The two-decimal text, read back: stored as it is shown.
    return DoubleExtension::toDecimalPlacesString(measure).toDouble();
}

} // namespace PieceArrays
