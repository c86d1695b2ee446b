/*
 * Builds a company record from JSON, either handed in directly or read from the preference cache.
 * The parse is strict and throws on the first field of the wrong shape, while fromPref turns such
 * a failure into "no company".
 */
#include "company.h"

#include "app/database/models/preference_db.h"
#include "app/utils/account/json_fields.h"

#include <QJsonDocument>

Company Company::fromMap(const QJsonObject& json)
{
    using namespace json_fields;
    Company company;
    company.id = requiredText(json, u"id");
    company.companyName = requiredText(json, u"company_name");
    company.address1 = requiredText(json, u"address_1");
    company.address2 = requiredText(json, u"address_2");
    company.city = requiredText(json, u"city");
    company.state = requiredText(json, u"state");
    company.country = requiredText(json, u"country");
    company.pincode = requiredText(json, u"pincode");
    company.gstNo = optionalText(json, u"gst_no");
    company.contactNo = requiredText(json, u"contact_no");
    // A missing or null type becomes 0, but a type that is text or a fraction still throws.
    company.type = optionalInt(json, u"type").value_or(0);
    optionalText(json, u"extra_info"); // checked for its type, not kept
    return company;
}

QCoro::Task<std::optional<Company>> Company::fromPref()
{
    try {
        const auto stored = co_await PreferenceDB::instance().getString(Preferences::companyData);
        if (!stored)
            co_return std::nullopt;
        const auto document = QJsonDocument::fromJson(stored->toUtf8());
        // Text that does not parse gives a null document, which fails this test as well.
        if (!document.isObject())
            co_return std::nullopt;
        co_return fromMap(document.object());
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}
