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
    QList<int> indices;
    if (const std::optional<QList<double>> numbers = numbersOnly(json)) {
        indices.reserve(numbers->size());
        for (double value : *numbers) {
            if (value != std::floor(value) || std::fabs(value) > std::numeric_limits<int>::max())
                malformed("statesMap", "an element is not a whole number");
            indices.append(int(value));
        }
        return indices;
    }
    for (const QJsonValue& element : parseArray(json, "statesMap")) {
        const double value = element.toDouble(0.5);
        if (!element.isDouble() || value != std::floor(value) || std::fabs(value) > std::numeric_limits<int>::max())
            malformed("statesMap", "an element is not a whole number");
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
    if (std::optional<QList<double>> numbers = numbersOnly(json))
        return std::move(*numbers);
    QList<double> measures;
    for (const QJsonValue& element : parseArray(json, "unitValue")) {
        if (!element.isDouble())
            malformed("unitValue", "an element is not a number");
        measures.append(element.toDouble());
    }
    return measures;
}

double roundMeasure(double measure)
{
    if (!std::isfinite(measure))
        throw std::domain_error("roundMeasure: the measure is not finite");
    // The two-decimal text, read back: stored as it is shown.
    return DoubleExtension::toDecimalPlacesString(measure).toDouble();
}

} // namespace PieceArrays
