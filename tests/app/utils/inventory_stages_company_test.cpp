/*
 * Checks that one InventoryStages object, made before any list is stored, answers from the
 * preferences as they stand at each call. The steps build on one another: no lists, a sale list,
 * an added purchase list, then a sale list that cannot be read.
 */
#include "app/database/models/preference_db.h"
#include "app/domain/inventory_stage_manager.h"
#include "fixtures/await.h"
#include "fixtures/temp_app_folder.h"

#include <gtest/gtest.h>

TEST(CompanyStages, ReadFromThePreferencesOnEveryCall)
{
    TempAppFolder folder;
    qputenv("TARN_DB_KEY", "Stag3sTest12");
    const InventoryStages stages;
    EXPECT_TRUE(await(stages.getCompanySaleStages()).isEmpty());
    EXPECT_FALSE(await(stages.isStagePresent(Stages::saleProduction))) << "no lists at all";

    // Local writes of the lists: the preference key is synchronised, so the push seam is asked
    // (and, without a server, fails quietly).
    await(PreferenceDB::instance().putString(Preferences::saleStages,
                                             QStringLiteral(R"([{"stage":3,"name":"Moulding"}])")));
    EXPECT_EQ(await(stages.getCompanySaleStages()),
              (QList<StageEntry>{StageEntry::of(Stages::saleProduction, QStringLiteral("Moulding"))}));
    EXPECT_TRUE(await(stages.isStagePresent(Stages::saleProduction)));
    // Stage 15 belongs to the purchase list, which is not stored yet, so finding stage 3 must not
    // make it present.
    EXPECT_FALSE(await(stages.isStagePresent(Stages::purchaseStock)));

    await(PreferenceDB::instance().putString(Preferences::purchaseStages,
                                             QStringLiteral(R"([{"stage":15,"name":"Stores"}])")));
    EXPECT_TRUE(await(stages.isStagePresent(Stages::purchaseStock))) << "a change is seen by the next call";

    // A missing list reads as empty, but an unreadable one must surface as an exception through
    // await.
    await(PreferenceDB::instance().putString(Preferences::saleStages, QStringLiteral("not json")));
    EXPECT_THROW(await(stages.getCompanySaleStages()), std::invalid_argument);
}
