/*
 * Checks that drawer entries which first query the store open their page after the answer arrives,
 * and open nothing if the drawer has been deleted meanwhile. SetUp stores stages that let the four
 * checks pass, so a page that stays closed is down to timing alone. Both tests block the store's
 * worker with a semaphore, click, act while the answer cannot come, then release the worker and
 * count the pages on the shared Navigator.
 */
#include "app/database/models/preference_db.h"
#include "app/domain/inventory_stage_manager.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/signed_in_user.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <gtest/gtest.h>

namespace {

// The four entries that ask the store whether the company has their departments before they open.
const char* const checkedEntries[] = {"Challan Entry(Inward)", "New Batch", "Return", "Challan Dispatch(Outward)"};

class DrawerChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives one JSON object for a stage; the callers below add the brackets and commas of the
        // array.
        const auto stage = [](Stages s, const char* name) {
            return QStringLiteral(R"({"stage":%1,"name":"%2"})").arg(enumIndex(s)).arg(QString::fromLatin1(name));
        };
        // Every check passes, so each entry would open its page.
        await(PreferenceDB::instance().putString(Preferences::saleStages,
                                                 QLatin1Char('[') + stage(Stages::saleDispatch, "Dispatch")
                                                     + QLatin1Char(',') + stage(Stages::saleReturn, "Sale Return")
                                                     + QLatin1Char(']')));
        await(PreferenceDB::instance().putString(
            Preferences::purchaseStages, QLatin1Char('[') + stage(Stages::purchaseStock, "Stock") + QLatin1Char(']')));
    }
    void TearDown() override
    {
        // Pages go before the registry, and settling comes last so that store work they had
        // started ends while the store still exists.
        nav::Navigator::instance().clear();
        rx::Registry::instance().reset();
        store.settle();
    }

    // Finds the button by its object name, which is the entry's title. The result is null when the
    // drawer has no such child, so callers assert before they click.
    static HKDrawerSubItems* entry(HKNavigationDrawer& drawer, const char* title)
    {
        return drawer.findChild<HKDrawerSubItems*>(QString::fromLatin1(title));
    }

    EncryptedStore store;
    // Declared after the store and therefore destroyed before it.
    SignedInUser owner = SignedInUser::owner();
};

} // namespace

TEST_F(DrawerChecksTest, ACheckedEntryOpensItsPageOnceTheStoreAnswers)
{
    auto& navigator = nav::Navigator::instance();
    for (const char* title : checkedEntries) {
        navigator.clear();
        HKNavigationDrawer drawer;
        int chosen = 0;
        QObject::connect(&drawer, &HKNavigationDrawer::entryChosen, [&chosen] { ++chosen; });
        HKDrawerSubItems* button = entry(drawer, title);
        ASSERT_NE(button, nullptr) << title;
        // The worker is held, so the store cannot answer before the check below.
        QSemaphore held;
        // The semaphore starts at 0, so acquire() blocks the worker until release(). The job
        // refers to the local semaphore, so it has to be awaited before the loop body ends.
        QCoro::Task<void> holding = store.db().run([&held](sql::Connection&) { held.acquire(); });
        button->click();
        EXPECT_EQ(navigator.depth(), 0) << "nothing opens before the store answers: " << title;
        held.release();
        await(std::move(holding));
        store.settle();
        EXPECT_EQ(chosen, 1) << title;
        EXPECT_EQ(navigator.depth(), 1) << title;
    }
}

TEST_F(DrawerChecksTest, ACheckThatAnswersAfterTheDrawerIsGoneDoesNothing)
{
    // The page (and its drawer) goes away between the tap and the store's answer.
    auto& navigator = nav::Navigator::instance();
    for (const char* title : checkedEntries) {
        navigator.clear();
        auto* drawer = new HKNavigationDrawer;
        HKDrawerSubItems* button = entry(*drawer, title);
        ASSERT_NE(button, nullptr) << title;
        QSemaphore held;
        QCoro::Task<void> holding = store.db().run([&held](sql::Connection&) { held.acquire(); });
        button->click();
        // The worker is still blocked here, so the drawer is gone before the answer to its check
        // can arrive.
        delete drawer;
        held.release();
        await(std::move(holding));
        store.settle();
        // Delivers what is still posted to this thread, so that a late opening would show in the
        // depth.
        QCoreApplication::processEvents();
        EXPECT_EQ(navigator.depth(), 0) << title;
    }
}
