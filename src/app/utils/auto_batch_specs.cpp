/*
 * Converts four switches between a struct, JSON and one stored preference. Two parallel tables
 * pair each JSON key with its member, and the parser and both writers walk them by index. Loading
 * runs the stored text through the strict parser and falls back to all switches off; saving writes
 * the ordered text form.
 */
#include "auto_batch_specs.h"

#include "app/database/models/preference_db.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QJsonDocument>

#include <stdexcept>

namespace {

constexpr const char* keys[] = {"inwardProductCode", "inwardFinancialDay", "newBatchProductCode",
                                "newBatchFinancialDay"};

// Entry i belongs to keys[i], so a new switch needs an entry at the same position in both tables
// and a higher bound in the three loops.
bool AutoBatchSpecs::*const fields[] = {&AutoBatchSpecs::inwardProductCode, &AutoBatchSpecs::inwardFinancialDay,
                                        &AutoBatchSpecs::newBatchProductCode, &AutoBatchSpecs::newBatchFinancialDay};

} // namespace

AutoBatchSpecs AutoBatchSpecs::getAutoBatchSpecsFromJson(const QJsonObject& json)
{
    AutoBatchSpecs specs;
    for (int i = 0; i < 4; ++i) {
        const QJsonValue value = json.value(QLatin1String(keys[i]));
        // A missing key reads as undefined, which is no boolean, so it throws just as a wrong type
        // does.
        if (!value.isBool())
            throw std::invalid_argument(std::string("autoBatchSpecs: ") + keys[i] + " is missing or no boolean");
        specs.*fields[i] = value.toBool();
    }
    return specs;
}

QJsonObject AutoBatchSpecs::toJson() const
{
    QJsonObject json;
    for (int i = 0; i < 4; ++i)
        json.insert(QLatin1String(keys[i]), this->*fields[i]);
    return json;
}

QString AutoBatchSpecs::toJsonText() const
{
    QStringList members;
    // The keys are inserted without escaping, which works because none contains a quote or a
    // backslash.
    for (int i = 0; i < 4; ++i)
        members.append(
            QStringLiteral("\"%1\":%2")
                .arg(QLatin1String(keys[i]), this->*fields[i] ? QStringLiteral("true") : QStringLiteral("false")));
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QCoro::Task<AutoBatchSpecs> AutoBatchSpecs::getAutoBatchSpecsFromPref()
{
    std::optional<QString> stored;
    try {
        stored = co_await PreferenceDB::instance().getString(Preferences::autoBatchSpecs);
    } catch (const std::exception& error) {
        // Only a failed read is logged; absent or malformed text gives the defaults silently.
        qCWarning(lcSettings).noquote() << "autoBatchSpecs cannot be read:" << error.what();
        co_return AutoBatchSpecs{};
    }
    if (!stored)
        co_return AutoBatchSpecs{};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isObject())
        co_return AutoBatchSpecs{};
    try {
        co_return getAutoBatchSpecsFromJson(document.object());
    } catch (const std::invalid_argument&) {
        co_return AutoBatchSpecs{};
    }
}

QCoro::Task<void> AutoBatchSpecs::saveAutoBatchSpecsPref(AutoBatchSpecs specs)
{
    co_await PreferenceDB::instance().putString(Preferences::autoBatchSpecs, specs.toJsonText());
}
