#include "app/connection/pocketbase_service.h"
#include "app/modules/users/bindings/users_binding.h"
#include "app/modules/users/controllers/users_controller.h"
#include "app/modules/users/views/users.h"
#include "app/widgets/hk_app_bar.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "fixtures/themed_app.h"
#include "fixtures/user_input.h"
#include "platform/state/registry.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/eventually.h"
#include "fixtures/intercepting_proxy.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/server_accounts.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

// An answer that is no list of users (a captive portal's page with status 200) is a failed
// load, which the screen shows as "Please connect to internet", not an empty company.
TEST(UsersScreen, AnAnswerThatIsNoListOfUsersIsAFailedLoad)
{
    qputenv("TARN_DB_KEY", "Abcdef123456");
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    ServerAccounts::createUser(server, QStringLiteral("worker1"), company);
    InterceptingProxy proxy(server.baseUrl());
    EncryptedStore device;
    ServerAccounts::signIn(proxy.baseUrl(), QStringLiteral("owner1"));
    {
        auto controller = std::make_shared<UsersController>();
        proxy.answerWith("text/html", "<html><body>Please sign in to the hotel network</body></html>");
        controller->onReady();
        EXPECT_TRUE(eventually([&] { return controller->loadingType() != LoadingType::inLoad; }));
        EXPECT_EQ(controller->loadingType(), LoadingType::faild);

        proxy.passThrough();
        controller->onReady();
        EXPECT_TRUE(eventually([&] { return controller->loadingType() == LoadingType::loaded; }));
        EXPECT_EQ(controller->users.size(), 1);
    }
    PocketBaseService::resetInstance();
}

// The users page is a page of its own under the app bar, without the drawer but with a way
// back; its columns fill
// a wide page and, once the page is made 600 wide or narrower, take their contents' width and
// scroll sideways, and back again, whenever the page is resized.
TEST(UsersScreen, ThePageHasTheAppBarAndItsColumnsFollowEachResize)
{
    qputenv("TARN_DB_KEY", "Abcdef123456");
    const ThemedApp theme;
    PocketBaseServer server;
    const QString company = ServerAccounts::createCompany(server, QStringLiteral("Acme"));
    ServerAccounts::createUser(server, QStringLiteral("owner1"), company, 0);
    ServerAccounts::createUser(server, QStringLiteral("worker1"), company);
    EncryptedStore device;
    ServerAccounts::signIn(server, QStringLiteral("owner1"));
    {
        UsersBinding::dependencies();
        Users page;
        page.resize(900, 600);
        page.show();
        ASSERT_TRUE(eventually([&] { return page.table()->isVisible(); }));
        ASSERT_TRUE(page.findChild<HKAppBar*>());
        EXPECT_FALSE(page.findChild<HKNavigationDrawer*>());
        QToolButton* leading = page.findChild<HKAppBar*>()->menuButton();
        EXPECT_TRUE(leading->isVisible());
        EXPECT_EQ(leading->accessibleName(), QStringLiteral("Back")) << "no drawer to open, a way back";
        QHeaderView* header = page.table()->horizontalHeader();
        const auto filled = [&] { return header->length() == page.table()->viewport()->width(); };
        for (const int width : {500, 900, 560}) {
            SCOPED_TRACE(width);
            page.resize(width, 600);
            UserInput::settle();
            const bool narrow = width <= 600;
            EXPECT_EQ(header->sectionResizeMode(0), narrow ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
            if (!narrow) {
                EXPECT_TRUE(filled()) << header->length() << " of " << page.table()->viewport()->width();
            }
        }
    }
    rx::Registry::instance().reset();
    PocketBaseService::resetInstance();
}
