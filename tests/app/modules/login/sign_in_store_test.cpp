/*
 * Harms the local store in four ways and expects both the restore at a start and a sign-in to name
 * the trouble without writing anything. A sound store is made once and kept in memory, and every
 * case begins by writing it back. The database instance is dropped around each step, so the file
 * is opened afresh and is at rest when the folder is compared. The right password is used
 * throughout, so a refusal can only come from the store.
 */
#include "app/modules/login/signed_out_window.h"
#include "app/connection/pocketbase_service.h"
#include "app/database/connection/native.h"
#include "app/database/inventory_app_database.h"
#include "app/modules/login/controllers/login_controller.h"
#include "fixtures/server_accounts.h"
#include "fixtures/small_filesystem.h"
#include "platform/navigation/navigator.h"
#include "platform/pocketbase/pocketbase_client.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using SignInOnAStoreThatCannotServe = SignedOutWindow;

const QString damaged = QStringLiteral("Tarn's data store (database.db) is damaged and cannot be read. It was left as "
                                       "it is.\nRestore it from a copy, or contact admin.");
const QString readOnly = QStringLiteral("Tarn's data can only be read here, so nothing can be saved.\n"
                                        "Make the data folder and database.db writable, then start Tarn again.");

// Shortens the store in place. The assertion needs a void function, and on failure it leaves just
// this helper, not the calling test.
void cutTo(qint64 size)
{
    QFile file(databaseFile());
    ASSERT_TRUE(file.resize(size));
}

} // namespace

// A store cut short, emptied or on a disk that can only be read is named at the restore of a
// start and at every sign-in, and stays as it was; the right password is never called wrong.
TEST_F(SignInOnAStoreThatCannotServe, TheStoreIsNamedAndLeftAsItIs)
{
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("worker1"), company);
    form(); // the restore has made the store
    InventoryAppDatabase::resetInstance();
    QFile store(databaseFile());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray whole = store.readAll();
    store.close();
    // 3 * 4096 is 12288 bytes, so the cut to 2 * 4096 = 8192 really does lose data.
    ASSERT_GT(whole.size(), 3 * 4096) << "a store of several pages";

    struct Case {
        const char* what;
        // Does the damage and returns the mounted disk if there is one. The cuts return null, as
        // they need no mount.
        std::function<std::unique_ptr<SmallFilesystem>()> harm;
        QString message;
    };
    const QString appFolder = folder.appDataFolder();
    // Builds the harm for a given size. The size is captured by value because the inner function
    // runs later, after this call has returned.
    const auto cut = [](qint64 size) {
        return [size] {
            cutTo(size);
            return std::unique_ptr<SmallFilesystem>();
        };
    };
    const Case cases[] = {
        {"cut short inside its first page", cut(1000), damaged},
        {"cut short after two whole pages", cut(2 * 4096), damaged},
        {"emptied", cut(0), damaged},
        {"on a disk remounted read-only",
         [&] {
             auto disk = std::make_unique<SmallFilesystem>(8192, appFolder);
             // Null here reports that the mount could not be made, which the loop turns into a
             // skip.
             if (!disk->available() || !disk->makeReadOnly())
                 return std::unique_ptr<SmallFilesystem>();
             return disk;
         },
         readOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner scope closes the file, so all bytes are written before the case harms it.
            QFile restored(databaseFile());
            ASSERT_TRUE(restored.open(QIODevice::WriteOnly | QIODevice::Truncate));
            restored.write(whole);
        }
        InventoryAppDatabase::resetInstance();
        // Held for the whole round: the mount has to last through both attempts and be gone before
        // the next store is written.
        const std::unique_ptr<SmallFilesystem> disk = c.harm();
        // The message is checked as well because null is normal for the cuts. This case stands
        // last, so skipping drops no other.
        if (c.message == readOnly && !disk)
            GTEST_SKIP() << "no right to mount a read-only filesystem here; the other cases held";
        // Taken after the harm, so it records the damaged state that must be preserved.
        const auto before = folderContents(appFolder);

        // A start: the restore meets the store first.
        nav::Navigator::instance().offAllNamed(AppRoutes::login);
        EXPECT_TRUE(waitForMessage(c.message)) << topMessage().toStdString();
        // The sign-in below waits for the same text, and a message left over from the start would
        // satisfy it at once.
        window.topMessage()->dismiss();

        signIn(QStringLiteral("worker1"), ServerAccounts::password);
        EXPECT_TRUE(waitForMessage(c.message)) << topMessage().toStdString();
        EXPECT_TRUE(
            QTest::qWaitFor([] { return !rx::Registry::instance().find<LoginController>()->isLoading(); }, 5000));
        EXPECT_EQ(nav::Navigator::instance().currentRoute(), AppRoutes::login);
        EXPECT_TRUE(PocketBaseService::instance().pb().authStore().token().isEmpty())
            << "nothing of the stopped sign-in is kept";
        // Closes the store first, so that a write made on closing would also show in the
        // comparison.
        InventoryAppDatabase::resetInstance();
        EXPECT_EQ(folderContents(appFolder), before) << "nothing was rewritten";
        window.topMessage()->dismiss();
    }
}
