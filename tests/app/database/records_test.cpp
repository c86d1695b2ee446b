/*
 * Exercises the typed writes and reads of the app database against a real file in a temporary
 * folder. Each test passes lambdas to the fixture's db(), which runs them on the database's
 * connection and waits, so statements take effect in the order written and errors surface in the
 * test. The tests cover how the write methods treat empty fields, what is changed or refused on
 * the way in, the text, JSON and hash of a row, and how single-row reads handle none or several
 * matches.
 */
#include "app/database/inventory_app_database.h"
#include "app/database/schema/tables.h"
#include "fixtures/await.h"
#include "fixtures/temp_app_folder.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

class Records : public ::testing::Test {
protected:
    // The key has to be in the environment before the first db() call opens the database. The
    // folder is a fixture member, so it exists by the time this runs.
    void SetUp() override { qputenv("TARN_DB_KEY", "Rec0rds0Test"); }

    // Waits for the work to finish, which is why the lambdas may capture locals by reference. What
    // the work throws has to come out of here, since the EXPECT_THROW checks wrap this call.
    template <class F>
    auto db(F work)
    {
        return await(InventoryAppDatabase::instance().run(std::move(work)));
    }

    // Id and code are fixed, so repeated writes hit the same row and the description is what
    // differs. The date ends in 999 ms to make a loss of milliseconds visible.
    product_info product(std::optional<QString> description) const
    {
        return product_info{"p1",
                            "Rod",
                            "P_001",
                            description,
                            true,
                            0,
                            1,
                            4,
                            1,
                            QDateTime::fromMSecsSinceEpoch(1'700'000'000'999),
                            std::nullopt,
                            std::nullopt};
    }

    TempAppFolder folder;
};

} // namespace

TEST_F(Records, UpsertKeepsStoredValuesInsertOrReplaceClearsThem)
{
    db([&](sql::Connection& c) { c.insert(product(QStringLiteral("long steel rod"))); });

    // The empty description does not overwrite the stored one: upsert treats nullopt as nothing to
    // write.
    db([&](sql::Connection& c) { c.upsert(product(std::nullopt)); });
    EXPECT_EQ(db([](sql::Connection& c) {
                  return c.selectSingle<product_info>(QStringLiteral("id = ?"), {"p1"});
              }).description,
              QStringLiteral("long steel rod"));

    // Here the new row takes the place of the old one as a whole, so the same nullopt ends up as
    // NULL.
    db([&](sql::Connection& c) { c.insertOrReplace(product(std::nullopt)); });
    EXPECT_EQ(db([](sql::Connection& c) {
                  return c.selectSingle<product_info>(QStringLiteral("id = ?"), {"p1"});
              }).description,
              std::nullopt);

    // Puts a text back, otherwise the NULL expected after the update would already be there.
    db([&](sql::Connection& c) { c.upsert(product(QStringLiteral("again"))); });
    db([](sql::Connection& c) {
        // A companion tells a slot that was never set from one set to an empty optional; the
        // second is written.
        c.update(ProductInfoCompanion().set(&product_info::description, std::optional<QString>()),
                 QStringLiteral("id = ?"), {"p1"});
    });
    EXPECT_EQ(db([](sql::Connection& c) {
                  return c.selectSingle<product_info>(QStringLiteral("id = ?"), {"p1"});
              }).description,
              std::nullopt)
        << "a present empty slot writes NULL";
}

TEST_F(Records, DateTimesDropTheirMillisecondsAndBooleansStoreZeroOrOne)
{
    db([&](sql::Connection& c) { c.insert(product(std::nullopt)); });
    const auto stored =
        db([](sql::Connection& c) { return c.selectSingle<product_info>(QStringLiteral("id = ?"), {"p1"}); });
    // Cut, not rounded: 1'700'000'000'999 would round up to 1'700'000'001'000.
    EXPECT_EQ(stored.productDate.toMSecsSinceEpoch(), 1'700'000'000'000);
    EXPECT_EQ(stored.productDate.timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(stored.enabled);
    EXPECT_EQ(
        db([](sql::Connection& c) { return c.queryValue(QStringLiteral("SELECT enabled FROM product_info")); }).toInt(),
        1);
    // Raw SQL goes past the row types, so this refusal comes from the CHECK on the column.
    EXPECT_THROW(db([](sql::Connection& c) { c.execute(QStringLiteral("UPDATE product_info SET enabled = 2")); }),
                 sql::SqlError);
}

TEST_F(Records, TheIntegrityCheckRefusesBadWritesNamingTheColumn)
{
    // One refused write: a label for the failure output, the write itself, and the column its
    // error has to name.
    struct Case {
        const char* what;
        std::function<void(sql::Connection&)> write;
        const char* column;
    };
    // 51 is one above the longest name accepted further down. The update case runs while
    // category_info is still empty, so the value is refused even though no row matches. The
    // missing-name case sets the other three columns, leaving name as the one thing to complain
    // about.
    const QList<Case> refused{
        {"51 characters",
         [](sql::Connection& c) {
             c.insert(category_info{"c1", QString(51, QLatin1Char('x')), 0, 1});
         },
         "name"},
        {"empty name",
         [](sql::Connection& c) {
             c.insert(category_info{"c1", QString(), 0, 1});
         },
         "name"},
        {"missing name",
         [](sql::Connection& c) {
             c.insert(CategoryInfoCompanion()
                          .set(&category_info::id, QStringLiteral("c1"))
                          .set(&category_info::productType, 0)
                          .set(&category_info::action, 1));
         },
         "name"},
        {"update to 51",
         [](sql::Connection& c) {
             c.update(CategoryInfoCompanion().set(&category_info::name, QString(51, QLatin1Char('y'))),
                      QStringLiteral("1"));
         },
         "name"},
        {"whole write of 51",
         [](sql::Connection& c) {
             c.upsertWhole(category_info{"c1", QString(51, QLatin1Char('x')), 0, 1});
         },
         "name"},
        {"value of 51",
         [](sql::Connection& c) {
             c.insert(specification_info{"s1", "Grade", QString(51, QLatin1Char('v')), 1, "p1"});
         },
         "value"},
    };
    for (const Case& k : refused) {
        try {
            db(k.write);
            // Does not end the test, so the remaining cases are still tried.
            ADD_FAILURE() << k.what << " was written";
        } catch (const sql::InvalidDataError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(k.column) + QLatin1Char(':')))
                << k.what << ": " << error.message().toStdString();
        }
    }
    // A refused write must leave no row behind.
    EXPECT_EQ(db([](sql::Connection& c) {
                  return c.queryValue(QStringLiteral("SELECT count(*) FROM category_info"));
              }).toInt(),
              0);

    // The other side of the limit: exactly 50 characters are accepted.
    db([](sql::Connection& c) { c.insert(category_info{"c1", QString(50, QLatin1Char('x')), 0, 1}); });
    db([](sql::Connection& c) { c.insert(preference_info{"labelType", std::nullopt, std::nullopt, 0}); });
    db([](sql::Connection& c) {
        // Action is left unset here, so the 0 read back below comes from the column's default.
        c.insert(PreferenceInfoCompanion().set(&preference_info::key, QStringLiteral("userToken")));
    });
    EXPECT_EQ(db([](sql::Connection& c) {
                  return c.selectSingle<preference_info>(QStringLiteral("key = ?"), {"userToken"});
              }).action,
              0)
        << "the action of a preference defaults to 0";
}

TEST_F(Records, TextAndJsonForms)
{
    const category_info category{"c1", "Steel", 1, 2};
    EXPECT_EQ(category.toString(), QStringLiteral("category_info(id: c1, name: Steel, productType: 1, action: 2)"));
    // The last field, madeChange, is not given, which is why the expected text ends with nothing
    // after its name.
    const inventory_status_info status{
        "s1", "[15]", 0, "[2.5]", 1.0, "", QDateTime::fromMSecsSinceEpoch(1'700'000'000'000), 1, "i1", "s1"};
    EXPECT_EQ(status.toString(),
              QStringLiteral(
                  "inventory_status_info(id: s1, statesMap: [15], unit: 0, unitValue: [2.5], used: 1.0, note: , date: ")
                  + status.date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                  + QStringLiteral(", action: 1, inventoryId: i1, parentStatusId: s1, madeChange: )"));
    // Null has to be present as a value: a missing key would give Undefined, which is not equal to
    // Null.
    EXPECT_EQ(product(std::nullopt).toJson().value(QStringLiteral("description")), QJsonValue(QJsonValue::Null));
    // The JSON form keeps the 999 ms that storing drops.
    EXPECT_EQ(product(std::nullopt).toJson().value(QStringLiteral("productDate")).toDouble(), 1'700'000'000'999.0);
    EXPECT_EQ(product(std::nullopt).toJson().value(QStringLiteral("enabled")), QJsonValue(true));

    EXPECT_EQ(
        CategoryInfoCompanion().set(&category_info::action, 3).toString(),
        QStringLiteral(
            "CategoryInfoCompanion(id: absent, name: absent, productType: absent, action: Value(3), rowid: absent)"));
    EXPECT_EQ((category_info{"c1", "Steel", 1, 2}), category);
    // Action counts in equality: these two rows differ in nothing else.
    EXPECT_NE((category_info{"c1", "Steel", 1, 0}), category);
    EXPECT_EQ(qHash(category_info{"c1", "Steel", 1, 2}), qHash(category));
}

TEST_F(Records, SelectSingleWantsExactlyOneRow)
{
    db([](sql::Connection& c) {
        c.insert(category_info{"a", "A", 0, 0});
        c.insert(category_info{"b", "B", 0, 0});
    });
    EXPECT_THROW(db([](sql::Connection& c) { return c.selectSingle<category_info>(QStringLiteral("id = ?"), {"z"}); }),
                 sql::SqlError);
    // The condition 1 matches both rows. OrNull excuses a missing row, not a second one.
    EXPECT_THROW(db([](sql::Connection& c) { return c.selectSingleOrNull<category_info>(QStringLiteral("1")); }),
                 sql::SqlError);
    EXPECT_EQ(
        db([](sql::Connection& c) { return c.selectSingleOrNull<category_info>(QStringLiteral("id = ?"), {"z"}); }),
        std::nullopt);
    // Bound values are values, never SQL.
    EXPECT_TRUE(db([](sql::Connection& c) {
                    // Pasted into the statement, this text would read name = 'A' OR '1'='1' and
                    // match both rows.
                    return c.select<category_info>(QStringLiteral("name = ?"), {"A' OR '1'='1"});
                }).isEmpty());
}
