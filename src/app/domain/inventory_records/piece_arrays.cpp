#include "piece_arrays.h"

#include "app/domain/extensions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace PieceArrays {

namespace {

[[noreturn]] void malformed(const char* column, const char* why)
{
    throw std::invalid_argument(std::string(column) + ": " + why);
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
