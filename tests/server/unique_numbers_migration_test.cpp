/*
 * Builds a server whose schema stops just short of the unique-number migration, fills it with
 * repeated numbers through the admin API, then adds that migration and runs it over the existing
 * data. The order matters: the repeats have to be stored while nothing refuses them, or the
 * migration would find none to report. The helpers return record ids, which the test then looks
 * for in the migration's report and in the stored lists.
 */
#include "fixtures/await.h"
#include "fixtures/pocketbase_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString uniqueNumbers = QStringLiteral("1700000004_unique_numbers.js");

// The project's migrations before the unique numbers, in a folder of their own.
QString migrationsBefore(const QTemporaryDir& into)
{
    const QDir project(QStringLiteral(TARN_SERVER_DIR) + QStringLiteral("/migrations"));
    for (const QString& name : project.entryList({QStringLiteral("*.js")}, QDir::Files, QDir::Name)) {
        // Names are compared as text, which follows the leading number while those numbers have
        // equal length. A name starting 1700000003 is copied; the unique-number migration itself
        // and whatever sorts after it are not.
        if (name >= uniqueNumbers)
            break;
        QFile::copy(project.filePath(name), into.filePath(name));
    }
    return into.path();
}

QString createRecord(PocketBaseServer& server, const char* collection, const QJsonObject& body)
{
    // The reply's status is not looked at here, so the refusals expected at the end of the test
    // have to reach it as exceptions from the admin call.
    return server.admin("POST", QStringLiteral("/api/collections/%1/records").arg(QLatin1String(collection)), body)
        .value(QStringLiteral("id"))
        .toString();
}

QStringList idsOf(PocketBaseServer& server, const char* collection)
{
    // Sorting by id gives a fixed order to compare with a literal list. Only one page is read, so
    // records past 500 would be left out.
    const QJsonObject list = server.admin(
        "GET", QStringLiteral("/api/collections/%1/records?perPage=500&sort=id").arg(QLatin1String(collection)));
    QStringList ids;
    for (const QJsonValue& item : list.value(QStringLiteral("items")).toArray())
        ids << item.toObject().value(QStringLiteral("id")).toString();
    return ids;
}

} // namespace

// Numbers already repeated when the rule arrives are reported and kept; from then on the server
// refuses a repeat within a company and takes the same number in another company.
TEST(UniqueNumbersMigration, ReportsExistingDuplicatesKeepsThemAndRefusesNewOnes)
{
    // Declared before the server so that it is destroyed after it: the folder is deleted with this
    // object, and the migration added later must land in the same folder.
    QTemporaryDir migrations;
    PocketBaseServer server({}, migrationsBefore(migrations));
    const auto company = [&](const char* name) {
        return createRecord(server, "company_info", {{QStringLiteral("company_name"), QLatin1String(name)}});
    };
    const auto user = [&](const char* name, const QString& companyId) {
        return createRecord(server, "users",
                            {{QStringLiteral("username"), QLatin1String(name)},
                             {QStringLiteral("password"), QStringLiteral("password-1")},
                             {QStringLiteral("passwordConfirm"), QStringLiteral("password-1")},
                             {QStringLiteral("account_type"), 4},
                             {QStringLiteral("company_id"), companyId}});
    };
    const QString acme = user("acme1", company("Acme"));
    const QString other = user("other1", company("Other"));
    // A batch names only its owner, so its company follows from that user. Ids are chosen by the
    // caller so the report can be searched for a particular record.
    const auto batch = [&](const char* id, const QString& owner, const char* number) {
        return createRecord(server, "inventory_info",
                            {{QStringLiteral("id"), QLatin1String(id)},
                             {QStringLiteral("user_id"), owner},
                             {QStringLiteral("batch_no"), QLatin1String(number)}});
    };
    const auto product = [&](const char* id, const QString& owner, const char* code) {
        return createRecord(server, "product_info",
                            {{QStringLiteral("id"), QLatin1String(id)},
                             {QStringLiteral("user_id"), owner},
                             {QStringLiteral("name"), QStringLiteral("Bolt")},
                             {QStringLiteral("code"), QLatin1String(code)}});
    };
    // Acme holds T-1 twice and the other company once, so only batch0000000002 counts as a repeat.
    batch("batch0000000001", acme, "T-1");
    batch("batch0000000002", acme, "T-1");
    batch("batch0000000003", other, "T-1");
    product("prod00000000001", acme, "S_002");
    product("prod00000000002", acme, "S_002");

    // Asserted rather than expected, since without the file the remaining checks would have
    // nothing to test.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TARN_SERVER_DIR) + QStringLiteral("/migrations/") + uniqueNumbers,
                            migrations.filePath(uniqueNumbers)));
    const QString report = server.migrateUp();
    EXPECT_TRUE(report.contains(QStringLiteral("Applied ") + uniqueNumbers)) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("record batch0000000002"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("record prod00000000002"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("record batch0000000001"))) << "the first of a number is no repeat";
    EXPECT_FALSE(report.contains(QStringLiteral("record batch0000000003"))) << "another company's is no repeat";

    EXPECT_EQ(idsOf(server, "inventory_info"),
              (QStringList{QStringLiteral("batch0000000001"), QStringLiteral("batch0000000002"),
                           QStringLiteral("batch0000000003")}));
    EXPECT_EQ(idsOf(server, "product_info").size(), 2);

    EXPECT_THROW(batch("batch0000000004", acme, "T-1"), std::exception);
    EXPECT_THROW(product("prod00000000003", acme, "S_002"), std::exception);
    // The other company held T-1 just once, so the rule also covers numbers that had no repeat
    // before the migration.
    EXPECT_THROW(batch("batch0000000005", other, "T-1"), std::exception);
    EXPECT_NO_THROW(batch("batch0000000006", other, "T-2"));
    // S_002 is taken twice in Acme but not yet in the other company, so it is free there.
    EXPECT_NO_THROW(product("prod00000000004", other, "S_002"));
}
