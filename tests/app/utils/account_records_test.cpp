/*
 * Pins how company and user records are read from JSON: which fields may be absent or null, which
 * get a default, and which shapes make the reader throw. Each test parses a literal into an
 * object, alters one field where needed and passes it to the record's factory function.
 */
#include "app/utils/account/company.h"
#include "app/utils/account/user_info.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Malformed text yields an empty object rather than an error, so a typo in a literal shows up as
// missing fields.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A complete record that the tests copy and alter one key at a time. Its gst_no is null and its
// type is 1, which differs from the default used when type is absent.
const char* kCompany = R"({"id":"c1","company_name":"Acme","address_1":"A1","address_2":"A2","city":"Pune",
    "state":"MH","country":"India","pincode":"411001","contact_no":"99","gst_no":null,"type":1,"extra_info":""})";

} // namespace

TEST(CompanyRecord, ReadsEveryFieldWithItsDefaults)
{
    const auto company = Company::fromMap(object(kCompany));
    EXPECT_EQ(company.companyName, QStringLiteral("Acme"));
    EXPECT_EQ(company.pincode, QStringLiteral("411001"));
    EXPECT_FALSE(company.gstNo.has_value());
    EXPECT_EQ(company.type, enumIndex(CompanyType::trader));

    // An absent type falls back to manufacturer, while the 1 in the full record reads as trader,
    // so the two cases cannot be confused.
    auto noType = object(kCompany);
    noType.remove(QStringLiteral("type"));
    EXPECT_EQ(Company::fromMap(noType).type, enumIndex(CompanyType::manufacturer));
    auto unknownType = object(kCompany);
    unknownType.insert(QStringLiteral("type"), 7);
    EXPECT_EQ(Company::fromMap(unknownType).type, 7) << "an index no type has is read, not refused";
}

TEST(CompanyRecord, RefusesAWrongShape)
{
    // The null value for city is a marker meaning "remove this key". The others have the wrong
    // JSON type, except 1e300, which is a number but far too large for an int index.
    for (const auto& [key, value] : std::vector<std::pair<const char*, QJsonValue>>{{"city", QJsonValue()},
                                                                                    {"pincode", 411001},
                                                                                    {"gst_no", 5},
                                                                                    {"type", QStringLiteral("1")},
                                                                                    {"extra_info", true},
                                                                                    {"type", 1e300}}) {
        auto json = object(kCompany);
        if (value.isNull())
            json.remove(QString::fromLatin1(key));
        else
            json.insert(QString::fromLatin1(key), value);
        EXPECT_ANY_THROW(Company::fromMap(json)) << key;
    }
}

TEST(UserInfoRecord, CopiesTheRightsAndRefusesOtherShapes)
{
    const auto user = UserInfo::fromJson(
        QStringLiteral("u1"),
        object(R"({"name":"Ravi","username":"ravi","contact_no":"98","access":{"product":2,"saleFG":4}})"));
    EXPECT_EQ(user.id, QStringLiteral("u1"));
    EXPECT_EQ(user.access.value(QStringLiteral("saleFG")), 4);
    EXPECT_EQ(user.access.size(), 2);

    // In order: a right given as text, rights as a list, a numeric contact number, and no name. An
    // empty access object appears in the last two, so each has just one fault.
    for (const char* bad : {R"({"name":"R","username":"r","contact_no":"9","access":{"product":"2"}})",
                            R"({"name":"R","username":"r","contact_no":"9","access":[2]})",
                            R"({"name":"R","username":"r","contact_no":9,"access":{}})",
                            R"({"username":"r","contact_no":"9","access":{}})"})
        EXPECT_ANY_THROW(UserInfo::fromJson(QStringLiteral("u"), object(bad))) << bad;
}
