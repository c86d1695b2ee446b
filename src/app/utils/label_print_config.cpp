/*
 * Moves the label configuration between its stored JSON text and the struct, and limits its sizes
 * for printing. Reading runs from preference to text to parsed object to fields, one reader per
 * JSON type, and the first mismatch throws; fromPref turns that into a logged empty result.
 * Reading does not limit the values, so bounded has to be called on what was read before it is
 * laid out. Writing mirrors the readers: what toJsonText writes as a real or an integer is what
 * fromJson demands for that field.
 */
#include "label_print_config.h"

#include "app/database/models/preference_db.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using Value = OrderedJson::Value;

// Sane limits of the sizes (millimetres, label pixels, milliseconds).
constexpr int minSideMm = LabelPrintConfig::minSideMm;
constexpr int maxSideMm = LabelPrintConfig::maxSideMm;
constexpr int minWaitMs = 50;
constexpr int maxWaitMs = 900;
constexpr double minFont = 4.0;
constexpr double maxFont = 200.0;
constexpr double minBarcodeWidth = 20.0;

[[noreturn]] void wrongType(const QString& key, const char* expected)
{
    throw std::invalid_argument("labelPrintConfig: " + key.toStdString() + " is not " + expected);
}

// Each reader leaves the field as it is when the key is missing or null.
void readBool(const Value& value, const QString& key, bool& field)
{
    if (value.type != Value::Type::boolean)
        wrongType(key, "a boolean");
    field = value.boolean;
}

void readInt(const Value& value, const QString& key, int& field)
{
    // The range is tested before the cast, so 3000000000 is refused instead of becoming some other
    // int. integerLiteral tells how the number was written: 150 is taken, 150.0 is not.
    if (value.type != Value::Type::number || !value.integerLiteral || value.number < std::numeric_limits<int>::min()
        || value.number > std::numeric_limits<int>::max())
        wrongType(key, "an integer");
    field = int(value.number);
}

void readReal(const Value& value, const QString& key, double& field)
{
    // The reverse of readInt: 20.0 is taken and 20 is refused, which is why realText must put the
    // point back when it writes.
    if (value.type != Value::Type::number || value.integerLiteral)
        wrongType(key, "a real number");
    field = value.number;
}

void readText(const Value& value, const QString& key, QString& field)
{
    if (value.type != Value::Type::string)
        wrongType(key, "a text");
    field = value.string;
}

// "20.0", "12.5": a real keeps its decimal point.
QString realText(double value)
{
    // The shortest digits that read back as the same double: 20.0 comes out as 20 and gets its .0
    // below, 12.5 stays. A form with an exponent is left alone, as 1e+30.0 would be no number.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

LabelPrintConfig LabelPrintConfig::fromJson(const Value& object)
{
    if (object.type != Value::Type::object)
        throw std::invalid_argument("labelPrintConfig is not a JSON object");
    LabelPrintConfig config;
    // These replace the struct's 20.0 before the loop runs, so an object without the keys keeps
    // 12.0 and a stored size still wins.
    config.tittleFontSize = 12.0;
    config.batchNoFontSize = 12.0;
    for (const auto& [key, value] : object.object) {
        // Null has to be passed over here, as each reader would refuse it as a wrong type.
        if (value.type == Value::Type::null)
            continue;
        if (key == u"productname")
            readBool(value, key, config.productname);
        else if (key == u"productcode")
            readBool(value, key, config.productcode);
        else if (key == u"batchSpec")
            readBool(value, key, config.batchSpec);
        else if (key == u"productSpec")
            readBool(value, key, config.productSpec);
        else if (key == u"note")
            readText(value, key, config.note);
        else if (key == u"barcodeType")
            readInt(value, key, config.barcodeType);
        else if (key == u"currentTime")
            readBool(value, key, config.currentTime);
        else if (key == u"labelFormat")
            readInt(value, key, config.labelFormat);
        else if (key == u"packageQty")
            readBool(value, key, config.packageQty);
        else if (key == u"timeformat")
            readText(value, key, config.timeformat);
        else if (key == u"fontSize")
            readReal(value, key, config.fontSize);
        else if (key == u"barcodeWidth")
            readReal(value, key, config.barcodeWidth);
        else if (key == u"tittleFontSize")
            readReal(value, key, config.tittleFontSize);
        else if (key == u"batchNoFontSize")
            readReal(value, key, config.batchNoFontSize);
        else if (key == u"height")
            readInt(value, key, config.height);
        else if (key == u"width")
            readInt(value, key, config.width);
        else if (key == u"companyLogo")
            readBool(value, key, config.companyLogo);
        else if (key == u"companyName")
            readBool(value, key, config.companyName);
        else if (key == u"processTime")
            readInt(value, key, config.processTime);
    }
    return config;
}

LabelPrintConfig LabelPrintConfig::fromJsonText(QStringView text)
{
    return fromJson(OrderedJson::parseObject(text));
}

// Built by hand to fix the key order and the form of the reals. The keys must match those compared
// in fromJson letter for letter: one spelled differently would be ignored there without an error,
// and its field would fall back to the default.
QString LabelPrintConfig::toJsonText() const
{
    const QStringList members{
        QStringLiteral("\"productname\":") + boolText(productname),
        QStringLiteral("\"productcode\":") + boolText(productcode),
        QStringLiteral("\"batchSpec\":") + boolText(batchSpec),
        QStringLiteral("\"productSpec\":") + boolText(productSpec),
        QStringLiteral("\"note\":") + OrderedJson::quote(note),
        QStringLiteral("\"barcodeType\":") + QString::number(barcodeType),
        QStringLiteral("\"currentTime\":") + boolText(currentTime),
        QStringLiteral("\"labelFormat\":") + QString::number(labelFormat),
        QStringLiteral("\"packageQty\":") + boolText(packageQty),
        QStringLiteral("\"timeformat\":") + OrderedJson::quote(timeformat),
        QStringLiteral("\"fontSize\":") + realText(fontSize),
        QStringLiteral("\"barcodeWidth\":") + realText(barcodeWidth),
        QStringLiteral("\"tittleFontSize\":") + realText(tittleFontSize),
        QStringLiteral("\"batchNoFontSize\":") + realText(batchNoFontSize),
        QStringLiteral("\"height\":") + QString::number(height),
        QStringLiteral("\"width\":") + QString::number(width),
        QStringLiteral("\"companyLogo\":") + boolText(companyLogo),
        QStringLiteral("\"companyName\":") + boolText(companyName),
        QStringLiteral("\"processTime\":") + QString::number(processTime),
    };
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QCoro::Task<std::optional<LabelPrintConfig>> LabelPrintConfig::fromPref()
{
    try {
        const auto stored = co_await PreferenceDB::instance().getString(Preferences::labelPrintConfig);
        if (!stored)
            co_return std::nullopt;
        // Parsing stays inside the try, so one field of the wrong type gives up the whole
        // configuration, and the caller sees the same empty result as when nothing is stored.
        co_return fromJsonText(*stored);
    } catch (const std::exception& error) {
        qCWarning(lcPrint).noquote() << "The label configuration cannot be read:" << error.what();
        co_return std::nullopt;
    }
}

// Works on a copy and leaves the texts, flags, barcodeType and labelFormat as they are.
LabelPrintConfig LabelPrintConfig::bounded() const
{
    // NaN compares false with both limits and would pass through std::clamp unchanged, so it is
    // caught first; infinity takes the same 20.0. Otherwise 2.0 becomes 4.0 and 500.0 becomes
    // 200.0.
    const auto font = [](double size) { return std::isfinite(size) ? std::clamp(size, minFont, maxFont) : 20.0; };
    LabelPrintConfig config = *this;
    config.width = std::clamp(width, minSideMm, maxSideMm);
    config.height = std::clamp(height, minSideMm, maxSideMm);
    config.processTime = std::clamp(processTime, minWaitMs, maxWaitMs);
    config.fontSize = font(fontSize);
    config.tittleFontSize = font(tittleFontSize);
    config.batchNoFontSize = font(batchNoFontSize);
    // The symbol never wider than the label.
    const double maxBarcodeWidth = double(config.width * labelScale);
    // The limit comes from the clamped width of at least 10 mm, so it is 50 or more and stays
    // above the minimum of 20, as std::clamp requires. A label 60 mm wide allows 300, so 400.0
    // becomes 300.0.
    config.barcodeWidth =
        std::isfinite(barcodeWidth) ? std::clamp(barcodeWidth, minBarcodeWidth, maxBarcodeWidth) : 250.0;
    return config;
}
