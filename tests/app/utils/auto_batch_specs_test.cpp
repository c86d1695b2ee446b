/*
 * Checks that the automatic batch settings survive a round trip through the preference store, and
 * that anything missing or malformed there reads as all flags off. Each test makes its own
 * encrypted store first, since the preference calls work on a shared instance.
 */
#include "app/database/models/preference_db.h"
#include "app/utils/auto_batch_specs.h"
#include "fixtures/encrypted_store.h"

#include <gtest/gtest.h>

namespace {

TEST(AutoBatchSpecsTest, NothingStoredReadsAllOffAndWritesNothing)
{
    EncryptedStore store;
    EXPECT_EQ(await(AutoBatchSpecs::getAutoBatchSpecsFromPref()), AutoBatchSpecs{});
    // Reading the defaults must not store them: the key is still absent afterwards.
    EXPECT_FALSE(await(PreferenceDB::instance().getString(Preferences::autoBatchSpecs)).has_value());
}

TEST(AutoBatchSpecsTest, StoredTextIsCompactWithKeysInOrderAndReadsBack)
{
    EncryptedStore store;
    AutoBatchSpecs specs;
    specs.inwardProductCode = true;
    await(AutoBatchSpecs::saveAutoBatchSpecsPref(specs));
    // Compares the exact text, so spacing and key order count. QJsonObject sorts its keys and
    // would put inwardFinancialDay first, so the text cannot simply be printed from one.
    EXPECT_EQ(
        await(PreferenceDB::instance().getString(Preferences::autoBatchSpecs)),
        QStringLiteral(
            R"({"inwardProductCode":true,"inwardFinancialDay":false,"newBatchProductCode":false,"newBatchFinancialDay":false})"));
    EXPECT_EQ(await(AutoBatchSpecs::getAutoBatchSpecsFromPref()), specs);
    // A second save replaces the first, and the flag set earlier stays on.
    specs.newBatchFinancialDay = true;
    await(AutoBatchSpecs::saveAutoBatchSpecsPref(specs));
    EXPECT_EQ(await(AutoBatchSpecs::getAutoBatchSpecsFromPref()), specs);
}

TEST(AutoBatchSpecsTest, UnreadableStoredValuesReadAllOff)
{
    EncryptedStore store;
    // The last three each have a single fault: a missing key, a 1 and a quoted "true" in place of
    // a boolean. Their other flags are true, so reading all off shows that one bad field discards
    // the whole value.
    const QString cases[] = {
        QStringLiteral("not json"),
        QStringLiteral("[true,true,true,true]"),
        QStringLiteral(R"({"inwardProductCode":true,"inwardFinancialDay":true,"newBatchProductCode":true})"),
        QStringLiteral(
            R"({"inwardProductCode":1,"inwardFinancialDay":true,"newBatchProductCode":true,"newBatchFinancialDay":true})"),
        QStringLiteral(
            R"({"inwardProductCode":"true","inwardFinancialDay":true,"newBatchProductCode":true,"newBatchFinancialDay":true})"),
    };
    for (const QString& stored : cases) {
        await(PreferenceDB::instance().putString(Preferences::autoBatchSpecs, stored));
        EXPECT_EQ(await(AutoBatchSpecs::getAutoBatchSpecsFromPref()), AutoBatchSpecs{}) << stored.toStdString();
    }
    // The JSON parser itself throws on missing keys; the preference reader above gives all off for
    // the same kind of input.
    EXPECT_THROW(AutoBatchSpecs::getAutoBatchSpecsFromJson(QJsonObject{{QStringLiteral("inwardProductCode"), true}}),
                 std::invalid_argument);
}

} // namespace
