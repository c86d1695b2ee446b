/*
 * Checks the preference store by writing through the PreferenceDB singleton, then reading the
 * table directly and listing the push requests the sync service was given. Rows compare as key,
 * value, server id and action, where action 1 means waiting for upload and 0 means nothing to
 * send. A spy has to exist before the write it watches, and settle() runs before its calls are
 * read. The DispatchPref tests at the end use the same store to keep an unsaved form as JSON text
 * under one key.
 */
#include "app/connection/sync_service.h"
#include "app/database/models/dispatch_pref.h"
#include "app/database/models/preference_db.h"
#include "fixtures/encrypted_store.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <set>

namespace {

PreferenceDB& prefs()
{
    return PreferenceDB::instance();
}

// Reads the table without going through getString, so a row holding NULL (a row with value
// nullopt) can be told from a missing row (nullopt itself), a difference getString hides when it
// is given no default.
std::optional<preference_info> storedRow(EncryptedStore& store, const QString& key)
{
    return store.run([key](sql::Connection& c) {
        return c.selectSingleOrNull<preference_info>(QStringLiteral("\"key\" = ?"), {key});
    });
}

// Inserts straight into the table, so a test can choose the server id and action that the row
// starts with instead of taking what putString would set.
void seed(EncryptedStore& store, preference_info row)
{
    store.run([row](sql::Connection& c) { c.insert(row); });
}

// What the sync service was asked to push: name, value, server id ("" for none).
QList<QStringList> pushes(const QSignalSpy& spy)
{
    QList<QStringList> out;
    // A spy is a list with one entry per emission, oldest first, so the result also shows the
    // order of the pushes. QString compares null and empty as equal, so "" in an expectation
    // matches an id that is either.
    for (const QList<QVariant>& call : spy)
        out << QStringList{call.at(0).toString(), call.at(1).toString(), call.at(2).toString()};
    return out;
}

} // namespace

TEST(Preferences, KeysKeepTheirStoredNamesAndElevenAreShared)
{
    EXPECT_EQ(enumCount<Preferences>(), 52);
    // A set drops duplicates, so a size equal to the enum count proves that no two keys share a
    // name.
    std::set<std::string_view> names(EnumNames<Preferences>::names.begin(), EnumNames<Preferences>::names.end());
    EXPECT_EQ(names.size(), 52u);
    // The enum name is the text stored in the key column. The odd spelling is therefore part of
    // the data: with a corrected one, rows already saved under this name would no longer be found.
    EXPECT_EQ(enumName(Preferences::saleDefualtProudctSpecs), QStringLiteral("saleDefualtProudctSpecs"));
    EXPECT_EQ(enumName(Preferences::lastSyncDeleteInventoryStatusPage),
              QStringLiteral("lastSyncDeleteInventoryStatusPage"));

    QStringList shared;
    for (Preferences key : SyncPreferences::syncPrefList())
        shared << enumName(key);
    // List equality checks order as well as content, so moving a key within the shared list fails
    // here too.
    EXPECT_EQ(shared,
              (QStringList{"lastBatchSpecs", "saleDefualtProudctSpecs", "purchaseDefualtProductSpecs",
                           "defualtBatchSpecs", "saleStages", "purchaseStages", "lastBillNumber", "lastDocNumber",
                           "lastPoNumber", "labelPrintConfig", "autoBatchSpecs"}));
}

TEST(Preferences, ASharedKeyIsStoredPendingAndPushedOnce)
{
    EncryptedStore store;
    QSignalSpy spy(&SyncService::instance(), &SyncService::preferencePushRequested);

    await(prefs().putString(Preferences::lastDocNumber, QStringLiteral("DOC_012")));
    // Settling first lets the push attempt run its course, so the row read below shows the state
    // after the attempt and not merely after the write.
    store.settle();

    EXPECT_EQ(storedRow(store, "lastDocNumber"), (preference_info{"lastDocNumber", "DOC_012", std::nullopt, 1}));
    EXPECT_EQ(pushes(spy), (QList<QStringList>{{"lastDocNumber", "DOC_012", ""}}));
    // With no server to take it the push fails: the row stays pending for the next full push.
    const QList<preference_info> pending = await(prefs().getUnsyncedPreferences());
    // ASSERT stops the test here on an empty list, on which first() must not be called.
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().key, QStringLiteral("lastDocNumber"));
}

TEST(Preferences, ADeviceKeyIsStoredSyncedAndNeverPushed)
{
    EncryptedStore store;
    // Starts as pending on purpose: the 0 expected later then proves that writing a device key
    // resets the action, not just that it was left alone.
    seed(store, {"userToken", "old", std::nullopt, 1});
    QSignalSpy spy(&SyncService::instance(), &SyncService::preferencePushRequested);

    await(prefs().putString(Preferences::userToken, QStringLiteral("t0k")));
    // Pushes go out in the order of their writes, so a push of userToken would come first.
    await(prefs().putString(Preferences::lastPoNumber, QStringLiteral("PO_1")));
    store.settle();

    EXPECT_EQ(storedRow(store, "userToken"), (preference_info{"userToken", "t0k", std::nullopt, 0}));
    EXPECT_EQ(pushes(spy), (QList<QStringList>{{"lastPoNumber", "PO_1", ""}}));
}

TEST(Preferences, AKnownServerRecordKeepsItsIdAndIsUpdated)
{
    EncryptedStore store;
    // The row has a server id and nothing to upload. The write must change the value and set the
    // action to 1 but leave "r9", which the push carries as its third argument so that the known
    // record can be addressed.
    seed(store, {"saleStages", "[]", "r9", 0});
    QSignalSpy spy(&SyncService::instance(), &SyncService::preferencePushRequested);

    const QString stages = QStringLiteral(R"([{"stage":0,"name":"Cutting"}])");
    await(prefs().putString(Preferences::saleStages, stages));
    store.settle();

    EXPECT_EQ(storedRow(store, "saleStages"), (preference_info{"saleStages", stages, "r9", 1}));
    EXPECT_EQ(pushes(spy), (QList<QStringList>{{"saleStages", stages, "r9"}}));
}

TEST(Preferences, ReadingGivesTheDefaultOnlyWhenThereIsNoRow)
{
    EncryptedStore store;
    const auto fallback = std::optional<QString>(QStringLiteral("DOC_000"));
    // The default is handed back as given when the key has no row.
    EXPECT_EQ(await(prefs().getString(Preferences::lastDocNumber, fallback)), fallback);

    // An empty value, like none, stores NULL; a NULL row reads as none, the default unused.
    await(prefs().putString(Preferences::lastDocNumber, QString()));
    // The arrow needs a row to exist, so this line also relies on an empty write creating one
    // rather than being skipped.
    EXPECT_EQ(storedRow(store, "lastDocNumber")->value, std::nullopt);
    EXPECT_EQ(await(prefs().getString(Preferences::lastDocNumber, fallback)), std::nullopt);
    await(prefs().putString(Preferences::companyData, std::nullopt));
    EXPECT_EQ(await(prefs().getString(Preferences::companyData, fallback)), std::nullopt);
}

TEST(Preferences, TypedValuesAreStoredAsText)
{
    EncryptedStore store;
    // Dereferences the row unchecked, so call it only for a key that has been written before.
    auto text = [&](const char* key) { return storedRow(store, QLatin1String(key))->value; };

    await(prefs().putBoolean(Preferences::isAutoBatchSelect, true));
    EXPECT_EQ(text("isAutoBatchSelect"), QStringLiteral("1"));
    EXPECT_TRUE(await(prefs().getBoolean(Preferences::isAutoBatchSelect)));
    await(prefs().putBoolean(Preferences::isAutoBatchSelect, false));
    EXPECT_EQ(text("isAutoBatchSelect"), QStringLiteral("0"));
    // Seeded directly because putBoolean writes only "1" or "0", as the lines above show.
    seed(store, {"isRemoveZeroInStockReport", "true", std::nullopt, 0});
    EXPECT_FALSE(await(prefs().getBoolean(Preferences::isRemoveZeroInStockReport))); // only "1" is true
    EXPECT_FALSE(await(prefs().getBoolean(Preferences::stockReportColumns))); // no row

    await(prefs().putInt(Preferences::labelType, 3));
    EXPECT_EQ(text("labelType"), QStringLiteral("3"));
    EXPECT_EQ(await(prefs().getInt(Preferences::labelType, 0)), 3);
    // With no row the default 7 comes back. Text that isn't a number, as in the next case, throws
    // instead of falling back to its default of 1.
    EXPECT_EQ(await(prefs().getInt(Preferences::lastSyncClientPage, 7)), 7);
    await(prefs().putString(Preferences::lastSyncProductPage, QStringLiteral("two")));
    EXPECT_THROW(await(prefs().getInt(Preferences::lastSyncProductPage, 1)), std::exception);

    // Bookmarks of the pulls are UTC and end in Z; a local time has no zone mark.
    await(prefs().putDate(Preferences::lastSyncCategory, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42), Qt::UTC)));
    // Milliseconds are padded to three digits: 42 ms is written as .042.
    EXPECT_EQ(text("lastSyncCategory"), QStringLiteral("2024-03-05 14:07:09.042Z"));
    await(prefs().putDate(Preferences::lastSyncProduct, QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::LocalTime)));
    EXPECT_EQ(text("lastSyncProduct"), QStringLiteral("2024-03-05 09:00:00.000"));
}

// A colleague cleared it: the server's row without a value clears the stored one.
TEST(Preferences, AServerRowWithoutAValueClearsTheStoredOne)
{
    EncryptedStore store;
    seed(store, {"purchaseStages", "[1]", std::nullopt, 0});
    // The incoming row replaces the value even when it has none, and it brings the server id that
    // the stored row lacked. The action stays 0, so the change is not sent back.
    await(prefs().upsertPreference({"purchaseStages", std::nullopt, "r4", 0}));
    EXPECT_EQ(storedRow(store, "purchaseStages"), (preference_info{"purchaseStages", std::nullopt, "r4", 0}));

    // No row exists for this key yet, so the server's row is inserted as it came.
    await(prefs().upsertPreference({"lastPoNumber", "PO_9", "r5", 0}));
    EXPECT_EQ(storedRow(store, "lastPoNumber"), (preference_info{"lastPoNumber", "PO_9", "r5", 0}));
}

TEST(Preferences, AServerRowLeavesAValueWaitingForUpload)
{
    EncryptedStore store;
    // Action 1 marks a local edit not yet uploaded. The older DOC_001 from the server must not
    // overwrite DOC_002, and the action must stay 1 or the edit would never reach the server.
    seed(store, {"lastDocNumber", "DOC_002", "r1", 1});
    await(prefs().upsertPreference({"lastDocNumber", "DOC_001", "r1", 0}));
    EXPECT_EQ(storedRow(store, "lastDocNumber"), (preference_info{"lastDocNumber", "DOC_002", "r1", 1}));
}

TEST(Preferences, PendingRowsAndTheirUploadState)
{
    EncryptedStore store;
    seed(store, {"lastDocNumber", "DOC_3", std::nullopt, 1});
    seed(store, {"userData", "{}", std::nullopt, 0});

    QStringList keys;
    for (const preference_info& row : await(prefs().getUnsyncedPreferences()))
        keys << row.key;
    EXPECT_EQ(keys, QStringList{"lastDocNumber"});

    // Called without an action, this sets 0, which takes the row out of the pending list and
    // leaves its value untouched.
    await(prefs().setPreferenceAction(QStringLiteral("lastDocNumber")));
    EXPECT_EQ(await(prefs().getPrefbyKey(QStringLiteral("lastDocNumber"))),
              (preference_info{"lastDocNumber", "DOC_3", std::nullopt, 0}));
    EXPECT_TRUE(await(prefs().getUnsyncedPreferences()).isEmpty());
    // A lookup by key throws when there is no row, whereas the pending list above is simply empty
    // when nothing matches.
    EXPECT_THROW(await(prefs().getPrefbyKey(QStringLiteral("lastBillNumber"))), sql::SqlError);
}

TEST(DispatchPref, AnUnsavedFormComesBackAsItWasSaved)
{
    EncryptedStore store;
    DispatchPref form;
    form.date = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42), Qt::LocalTime);
    form.batches = {QStringLiteral("B-001"), QStringLiteral("B-002")};
    form.client = QStringLiteral("k1");
    form.docNo = QStringLiteral("DOC_4");
    form.note = QStringLiteral("fragile \"glass\"");

    // The JSON is compared as exact text, so field order counts. Fields left unset are written as
    // null, quotes inside the note are escaped, and the local date carries no Z.
    const QString json = form.toJsonString();
    EXPECT_EQ(
        json,
        QStringLiteral(R"({"date":"2024-03-05 14:07:09.042","batches":["B-001","B-002"],"client":"k1",)"
                       R"("docNo":"DOC_4","invoiceNo":null,"poNo":null,"vehicleNo":null,"note":"fragile \"glass\""})"));
    await(prefs().putString(Preferences::unsavedDispatchBatch, json));
    EXPECT_EQ(await(DispatchPref::fromPref()), form);
}

TEST(DispatchPref, NothingOrSomethingUnreadableGivesNone)
{
    EncryptedStore store;
    EXPECT_EQ(await(DispatchPref::fromPref()), std::nullopt); // no row

    // Each entry breaks one thing: no object at all, no date, a date that can't be parsed, batches
    // that aren't a list, a batch that isn't text, a client that isn't text, and broken JSON. One
    // bad field discards the whole form.
    const QList<const char*> unreadable{
        "null",
        R"({"batches":[]})",
        R"({"date":"yesterday","batches":[]})",
        R"({"date":"2024-03-05 14:07:09.042","batches":"B-001"})",
        R"({"date":"2024-03-05 14:07:09.042","batches":["B-001",2]})",
        R"({"date":"2024-03-05 14:07:09.042","batches":[],"client":7})",
        "{not json",
    };
    // Every pass overwrites the same key, and the streamed text names the entry that failed.
    for (const char* text : unreadable) {
        await(prefs().putString(Preferences::unsavedDispatchBatch, QLatin1String(text)));
        EXPECT_EQ(await(DispatchPref::fromPref()), std::nullopt) << text;
    }

    // Optional fields may be missing altogether.
    await(prefs().putString(Preferences::unsavedDispatchBatch,
                            QStringLiteral(R"({"date":"2024-03-05 14:07:09.042Z","batches":[]})")));
    const auto form = await(DispatchPref::fromPref());
    ASSERT_TRUE(form.has_value());
    // The Z at the end makes the stored time UTC; the form saved in the test above had none and
    // came back as local time.
    EXPECT_EQ(form->date, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42), Qt::UTC));
    EXPECT_EQ(form->client, std::nullopt);
}
