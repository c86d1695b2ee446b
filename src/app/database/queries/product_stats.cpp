/*
 * Decodes the JSON stock figures of the statistics queries into typed records. Text is parsed into
 * an object, its members become stages, and each member's object becomes one set of figures. A bad
 * value at any level ends the whole decoding with std::invalid_argument, so no partial result is
 * returned.
 */
#include "product_stats.h"

#include "platform/core/named_enum.h"

#include <QJsonDocument>

#include <cmath>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& what)
{
    throw std::invalid_argument(what.toStdString());
}

double realOrZero(const QJsonObject& json, const QString& key)
{
    // An absent member reads as undefined, so it and an explicit null both give 0, while a text
    // such as "5" is refused.
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return 0.0;
    if (!value.isDouble())
        fail(QStringLiteral("Stock figure \"%1\" is not a number").arg(key));
    return value.toDouble();
}

int requiredInteger(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (!value.isDouble())
        fail(QStringLiteral("Stock figure \"%1\" is missing or not a number").arg(key));
    // Truncation goes towards zero: 2.9 gives 2 and -2.9 gives -2.
    return int(std::trunc(value.toDouble()));
}

} // namespace

ProductStats ProductStats::fromJson(const QJsonObject& json)
{
    return ProductStats{realOrZero(json, QStringLiteral("count")), realOrZero(json, QStringLiteral("used")),
                        requiredInteger(json, QStringLiteral("unit")),
                        requiredInteger(json, QStringLiteral("base_unit")),
                        requiredInteger(json, QStringLiteral("pkg_multiplier"))};
}

ProductStagesStats ProductStagesStats::fromJson(const QJsonObject& json)
{
    ProductStagesStats result;
    for (auto it = json.begin(); it != json.end(); ++it) {
        bool ok = false;
        const int index = it.key().toInt(&ok, 10);
        if (!ok)
            fail(QStringLiteral("Stage \"%1\" is not a number").arg(it.key()));
        if (!it.value().isObject())
            fail(QStringLiteral("The figures of stage %1 are not an object").arg(index));
        // Names are compared as numbers here, so "01" and "1" are the same stage and the one read
        // later replaces the other.
        result.stats.insert(enumFromIndex<Stages>(index), ProductStats::fromJson(it.value().toObject()));
    }
    return result;
}

ProductStagesStats ProductStagesStats::fromJsonText(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fail(QStringLiteral("Stock figures are no JSON object: %1").arg(text));
    return fromJson(document.object());
}
