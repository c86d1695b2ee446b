/*
 * Checks how a row's action state changes as the row is saved, deleted and sent, and which rows
 * the live and pending selections return. The tests that need a store first set up a temporary app
 * folder and the key variable, and only then ask for the database instance. Their work goes to
 * `db.run` as a function on the connection, and `await` hands back its result for the
 * expectations.
 */
#include "app/database/inventory_app_database.h"
#include "app/database/schema/tables.h"
#include "app/database/sync_state.h"
#include "fixtures/await.h"
#include "fixtures/temp_app_folder.h"

#include <gtest/gtest.h>

TEST(SyncState, MarkDeletedRemovesNeverUploadedRowsAndFlagsTheRest)
{
    TempAppFolder folder;
    qputenv("TARN_DB_KEY", "Sync1State23");
    auto& db = InventoryAppDatabase::instance();

    struct Case {
        ActionTypes stored;
        bool rowRemains;
    };
    // Only a row still in `create` disappears on deletion; the other three stay behind, flagged
    // `delete_`, so that the deletion can still be uploaded.
    const QList<Case> cases{{ActionTypes::create, false},
                            {ActionTypes::none, true},
                            {ActionTypes::update, true},
                            {ActionTypes::delete_, true}};
    for (const Case& k : cases) {
        // The state's name serves as the id, so the cases share one store without clashing and a
        // failure names its state.
        const QString id = enumName(k.stored);
        await(db.run([&](sql::Connection& c) {
            c.insert(client_info{id, "Acme", int(ClientType::customer), enumIndex(k.stored)});
            SyncState::markDeleted<client_info>(c, id);
        }));
        const auto state = await(db.run(
            [&](sql::Connection& c) { return c.selectSingleOrNull<client_info>(QStringLiteral("id = ?"), {id}); }));
        EXPECT_EQ(state.has_value(), k.rowRemains) << id.toStdString();
        if (state) {
            EXPECT_EQ(state->action, enumIndex(ActionTypes::delete_)) << id.toStdString();
        }
    }
    // An id with no stored row is no error: the count of changed rows is 0.
    EXPECT_EQ(await(db.run([](sql::Connection& c) {
                  return SyncState::markDeleted<client_info>(c, QStringLiteral("missing"));
              })),
              0);
}

TEST(SyncState, DeletedAndDownloadingRowsWaitForUploadButAreNotLive)
{
    TempAppFolder folder;
    qputenv("TARN_DB_KEY", "Sync1State23");
    auto& db = InventoryAppDatabase::instance();
    await(db.run([](sql::Connection& c) {
        for (ActionTypes a :
             {ActionTypes::none, ActionTypes::create, ActionTypes::update, ActionTypes::delete_, ActionTypes::download})
            c.insert(image_info{enumName(a), std::nullopt, std::nullopt, enumIndex(a), "p1"});
    }));
    auto ids = [](const QList<image_info>& rows) {
        QStringList out;
        for (const auto& r : rows)
            out << r.id;
        // Neither selection is given an order here, so the ids are sorted before they are compared
        // with the alphabetical lists.
        out.sort();
        return out;
    };
    EXPECT_EQ(ids(await(db.run([](sql::Connection& c) { return c.select<image_info>(SyncState::live); }))),
              (QStringList{"create", "none", "update"}));
    // Pending leaves out only `none`, while live also leaves out `delete_` and `download`.
    EXPECT_EQ(ids(await(db.run([](sql::Connection& c) { return SyncState::pending<image_info>(c); }))),
              (QStringList{"create", "delete", "download", "update"}));
}

TEST(SyncState, ASavedRowKeepsCreateUntilUploaded)
{
    // No stored state means a new row. A stored `create` must survive further saves, while `none`
    // turns into `update`.
    EXPECT_EQ(SyncState::forSave(std::nullopt), ActionTypes::create);
    EXPECT_EQ(SyncState::forSave(ActionTypes::create), ActionTypes::create);
    EXPECT_EQ(SyncState::forSave(ActionTypes::none), ActionTypes::update);
    EXPECT_EQ(SyncState::forSave(ActionTypes::update), ActionTypes::update);
}

TEST(SyncState, AStateIsSetOnlyWhileTheStoredRowIsStillTheCopySent)
{
    TempAppFolder folder;
    qputenv("TARN_DB_KEY", "Sync1State23");
    auto& db = InventoryAppDatabase::instance();
    const client_info sent{"k1", "Acme", int(ClientType::customer), enumIndex(ActionTypes::update),
                           QStringLiteral("Street 1")};

    struct Case {
        const char* what;
        std::function<void(sql::Connection&)> meanwhile;
        int changed;
        std::optional<int> action; // the row's state afterwards; none when it is gone
    };
    // In the untouched case one row changes and its action goes from 2 (`update`) to 0 (`none`).
    // After an edit the count is 0 and the 2 stays, so the newer text still waits for upload.
    const QList<Case> cases{
        {"nothing", [](sql::Connection&) {}, 1, 0},
        {"a text edited",
         [](sql::Connection& c) { c.execute(QStringLiteral("UPDATE client_info SET name = 'Acme Ltd'")); }, 0, 2},
        {"an optional text cleared",
         [](sql::Connection& c) { c.execute(QStringLiteral("UPDATE client_info SET addr1 = NULL")); }, 0, 2},
        {"deleted here", [](sql::Connection& c) { SyncState::markDeleted<client_info>(c, QStringLiteral("k1")); }, 0,
         3},
        {"removed", [](sql::Connection& c) { SyncState::removeById<client_info>(c, QStringLiteral("k1")); }, 0,
         std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto [changed, after] = await(db.run([&](sql::Connection& c) {
            // The condition `1` matches every row, so each case starts from the sent copy alone,
            // whatever the case before left.
            c.remove<client_info>(QStringLiteral("1"), {});
            c.insert(sent);
            k.meanwhile(c);
            const int count = SyncState::setIfUnchanged(c, sent, ActionTypes::none);
            return std::make_pair(count, c.selectSingleOrNull<client_info>(QStringLiteral("id = ?"), {sent.id}));
        }));
        EXPECT_EQ(changed, k.changed);
        // A removed row gives an empty optional, which equals the `std::nullopt` of the last case.
        EXPECT_EQ(after ? std::optional<int>(after->action) : std::nullopt, k.action);
    }
}
