/*
 * Drives the navigation drawer inside a real application window and checks where its entries lead.
 * The fixture stores a company's stages, opens the dashboard, and offers choose(), which clicks an
 * entry on the current page's drawer and waits for the store. One test swaps the openers for
 * recorders and compares requests and placements, another lets the real pages open and watches the
 * depth of the stack, and the last follows the open and closed groups across pages. The Navigator,
 * the registry, the openers and the remembered groups are shared by the process, so TearDown
 * resets them between tests.
 */
#include "app/database/models/preference_db.h"
#include "app/domain/app_routes.h"
#include "app/routes/app_window.h"
#include "app/widgets/hk_drawer_items.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "app/widgets/hk_navigation_drawer.h"
#include "app/widgets/screens.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/user_input.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <variant>

namespace {

using Request = std::variant<ProductEditorRequest, ClientEditorRequest, AddDocumentRequest, StageMoveRequest,
                             BatchUpdateRequest, PrintLabelsRequest, BatchHistoryRequest, ChallanRegisterRequest,
                             ClientRegisterRequest, ProductRegisterRequest, ProductStockRegisterRequest>;

// One call as an opener received it. The defaulted comparison covers the request's type, its
// fields and the placement, so a case can be checked with a single ==.
struct Opened {
    Request request;
    nav::Placement placement;
    bool operator==(const Opened&) const = default;
};

// The unnamed pointer serves only to deduce R... from the variant; it is never read, so callers
// pass a null one. The fold over the comma operator installs one recorder for each alternative of
// the variant. The recorders keep a reference to `log`, so the list has to live until they are
// replaced or no more entries are chosen.
template <class... R>
void installRecorders(QList<Opened>& log, std::variant<R...>*)
{
    (nav::Opener<R>::install([&log](const R& request, nav::Placement placement) {
         // The braces build an Opened, whose variant takes the alternative of this recorder's own
         // request type.
         log.append({request, placement});
     }),
     ...);
}

// Puts an empty opener in place of each recorder, since their reference to the list ends with the
// test body. The types are deduced from a null pointer as in installRecorders.
template <class... R>
void uninstallAll(std::variant<R...>*)
{
    (nav::Opener<R>::install({}), ...);
}

// A company with sale stages Production, Finished Goods, Dispatch and Return, and purchase
// stages Stock and Used, seen by its owner on a wide window.
class DrawerOpenersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both stage lists are awaited before the window starts, so the first drawer already finds
        // them stored.
        await(PreferenceDB::instance().putString(
            Preferences::saleStages,
            QStringLiteral(
                R"([{"stage":3,"name":"Production"},{"stage":4,"name":"Finished Goods"},{"stage":10,"name":"Dispatch"},)"
                R"({"stage":19,"name":"Return"}])")));
        await(PreferenceDB::instance().putString(
            Preferences::purchaseStages,
            QStringLiteral(R"([{"stage":15,"name":"Stock"},{"stage":17,"name":"Used"}])")));
        // Above the 1300 pixels from which the layout keeps its drawer fixed beside the page.
        window.resize(1366, 900);
        window.start(AppRoutes::login);
        window.show();
        QApplication::setActiveWindow(&window);
        nav::Navigator::instance().offAllNamed(AppRoutes::dashboard);
        settle();
    }
    void TearDown() override
    {
        // Which groups stand open is remembered beyond the life of a page, so without this the
        // clicks of one test would shape the drawer of the next.
        HKDrawerItems::forgetChoices();
        uninstallAll(static_cast<Request*>(nullptr));
        // topLevelWidgets() returns a list of its own, so closing dialogs does not disturb the
        // iteration.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->close();
        nav::Navigator::instance().clear();
        rx::Registry::instance().reset();
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void settle()
    {
        // One round can set off another: an answer may open a page whose own reads are queued only
        // then. Twenty is a fixed number of rounds, not a test for idleness, so a longer chain of
        // reads would need more.
        for (int i = 0; i < 20; ++i)
            store.settle();
        // Sends the deferred deletes explicitly, so that a replaced page and its drawer are gone
        // before the next lookup.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Chooses an entry of the drawer on the current page, as a click does, and waits for the
    // stage checks some entries make first.
    void choose(const QString& group, const QString& title)
    {
        // Looked up at each call, because the choice before may have replaced the page. A failing
        // ASSERT here leaves this helper and not the calling test.
        auto* page = qobject_cast<QWidget*>(nav::Navigator::instance().currentPage());
        ASSERT_TRUE(page);
        auto* drawer = page->findChild<HKNavigationDrawer*>();
        ASSERT_TRUE(drawer) << "no drawer on " << page->objectName().toStdString();
        QPushButton* entry = nullptr;
        // Titles are not unique in the drawer: "Batch Update" stands in both Manage Stock groups.
        // A grouped entry is therefore searched for inside its group, while "Dashboard" and
        // "Settings", which have none, are searched for in the whole drawer.
        if (group.isEmpty())
            entry = drawer->findChild<QPushButton*>(title);
        else if (auto* items = drawer->findChild<HKDrawerItems*>(group))
            entry = items->findChild<HKDrawerSubItems*>(title);
        ASSERT_TRUE(entry) << group.toStdString() << " / " << title.toStdString();
        // click() also works on a hidden button as long as it is enabled, so the entry's group
        // need not be opened first.
        entry->click();
        settle();
    }

    EncryptedStore store;
    SignedInUser owner = SignedInUser::owner();
    AppWindow window;
};

} // namespace

TEST_F(DrawerOpenersTest, EveryEntryOpensThroughItsOpenerWithItsParameters)
{
    QList<Opened> opened;
    installRecorders(opened, static_cast<Request*>(nullptr));
    const auto replacing = nav::Placement::replaceTop;
    // Expected whole although, of these six, the company stored only Finished Goods (saleFG): the
    // request's sources are not narrowed to the stages the company has.
    const QList<Stages> dispatchFrom{Stages::saleFG,     Stages::saleLFG,    Stages::saleStore1,
                                     Stages::saleStore2, Stages::saleStore3, Stages::saleStore4};
    // An empty group means an entry outside the groups. `route` is compared only when `opens` is
    // empty.
    struct Case {
        QString group;
        QString title;
        std::optional<Opened> opens; // none: a route
        QString route = {};
    };
    // The four Master Entry editors are pushed, while the other entries with an opener replace the
    // top page. "Return" and "Challan Dispatch(Outward)" carry the stages stock may come from; the
    // Manage Stock entries carry an empty list in that place.
    const QList<Case> cases{
        {{}, "Dashboard", {}, AppRoutes::dashboard},
        {"Master Entry", "Add Sale Product", Opened{ProductEditorRequest{ProductType::sales}, nav::Placement::push}},
        {"Master Entry", "Add Purchase Material",
         Opened{ProductEditorRequest{ProductType::purchase}, nav::Placement::push}},
        {"Master Entry", "Add Customer", Opened{ClientEditorRequest{ClientType::customer}, nav::Placement::push}},
        {"Master Entry", "Add Supplier", Opened{ClientEditorRequest{ClientType::supplier}, nav::Placement::push}},
        {"Inventory Entry", "Challan Entry(Inward)",
         Opened{AddDocumentRequest{DocTypes::inward, GenerateDocMode::bulk}, replacing}},
        {"Inventory Entry", "New Batch",
         Opened{AddDocumentRequest{DocTypes::internal, GenerateDocMode::single}, replacing}},
        {"Inventory Entry", "Return",
         Opened{StageMoveRequest{StageType::sales, Stages::saleReturn, {Stages::saleDispatch}}, replacing}},
        {"Inventory Entry", "Challan Dispatch(Outward)",
         Opened{StageMoveRequest{StageType::sales, Stages::saleDispatch, dispatchFrom}, replacing}},
        {"Inventory Entry", "View Challan Entries(In/Out)", {}, AppRoutes::inventory},
        {"Inventory Entry", "Print Labels", Opened{PrintLabelsRequest{}, replacing}},
        {"Inventory Entry", "View Batch History", Opened{BatchHistoryRequest{}, replacing}},
        {"Register", "Challan Register(Inward)", Opened{ChallanRegisterRequest{DocTypes::inward}, replacing}},
        {"Register", "Challan Register(Outward)", Opened{ChallanRegisterRequest{DocTypes::outward}, replacing}},
        {"Register", "Product Stock Register", Opened{ProductStockRegisterRequest{}, replacing}},
        {"Register", "Product Register", Opened{ProductRegisterRequest{}, replacing}},
        {"Register", "Supplier Register", Opened{ClientRegisterRequest{ClientType::supplier}, replacing}},
        {"Register", "Customer Register", Opened{ClientRegisterRequest{ClientType::customer}, replacing}},
        {"Manage Stock (Sale)", "Production",
         Opened{StageMoveRequest{StageType::sales, Stages::saleProduction, {}}, replacing}},
        {"Manage Stock (Sale)", "Finished Goods",
         Opened{StageMoveRequest{StageType::sales, Stages::saleFG, {}}, replacing}},
        {"Manage Stock (Sale)", "Batch Update", Opened{BatchUpdateRequest{StageType::sales}, replacing}},
        {"Manage Stock (Purchase)", "Stock",
         Opened{StageMoveRequest{StageType::purchase, Stages::purchaseStock, {}}, replacing}},
        {"Manage Stock (Purchase)", "Batch Update", Opened{BatchUpdateRequest{StageType::purchase}, replacing}},
        {{}, "Settings", {}, AppRoutes::settings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // Emptied for each case, so that a size of 1 below means this one click opened one
        // request.
        opened.clear();
        choose(c.group, c.title);
        if (c.opens) {
            // Has to stop the test on failure, because at(0) needs an element.
            ASSERT_EQ(opened.size(), 1);
            EXPECT_TRUE(opened.at(0) == *c.opens);
        } else {
            // A route entry must not reach an opener as well; the route alone would not show that.
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(nav::Navigator::instance().currentRoute(), c.route);
        }
        // A recorder opens no page, so the page of the last route entry stays on top and the next
        // choose() finds its drawer there.
        EXPECT_LE(nav::Navigator::instance().depth(), 2) << "at most one page over the home page";
    }

    // Dispatch, Return and Used only dispatch and return documents reach: no Manage Stock entry.
    auto* drawer = qobject_cast<QWidget*>(nav::Navigator::instance().currentPage())->findChild<HKNavigationDrawer*>();
    // Three names in two groups make six lookups, each expected to give null. The groups
    // themselves have to exist, because the inner lookup is called on the result of the outer one.
    for (const char* left : {"Dispatch", "Return", "Used"})
        for (const char* group : {"Manage Stock (Sale)", "Manage Stock (Purchase)"})
            EXPECT_FALSE(drawer->findChild<HKDrawerItems*>(QString::fromLatin1(group))
                             ->findChild<HKDrawerSubItems*>(QString::fromLatin1(left)))
                << left;
}

// Installs no recorders, so the choices open their real pages and each following click lands in
// the drawer of the page just opened.
TEST_F(DrawerOpenersTest, TenChoicesInARowLeaveOnePageOverTheHomePage)
{
    struct Choice {
        QString group;
        QString title;
        QString page; // the object name of the page it leaves on top
    };
    // "Dashboard" stands in the middle on purpose of the depth check: after "Production" the depth
    // is 2, "Dashboard" takes it back to 1, and "New Batch" raises it to 2 again. Were pages
    // merely stacked, the depth would go on growing through the ten choices.
    const QList<Choice> choices{
        {"Register", "Challan Register(Inward)", "Challan Register(Inward)"},
        {"Register", "Product Register", "Products"},
        {"Manage Stock (Sale)", "Production", "Move Stock to Production"},
        {{}, "Dashboard", "Dashboard"},
        {"Inventory Entry", "New Batch", "New Batch"},
        {"Register", "Customer Register", "Customer Register"},
        {{}, "Settings", "SettingsView"},
        {"Manage Stock (Purchase)", "Batch Update", "Update Inventory Batch"},
        {"Inventory Entry", "Challan Dispatch(Outward)", "Move Stock to Dispatch"},
        {"Inventory Entry", "View Challan Entries(In/Out)", "InventoryView"},
    };
    for (const Choice& c : choices) {
        choose(c.group, c.title);
        // Compared by object name, because many of these pages come from an opener and not from a
        // route of their own.
        auto* page = qobject_cast<QWidget*>(nav::Navigator::instance().currentPage());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->objectName(), c.page);
        EXPECT_TRUE(page->isVisible()) << c.page.toStdString();
        // The home page stays beneath whatever the drawer opens; its own entry goes back to it.
        EXPECT_EQ(nav::Navigator::instance().depth(), c.page == QStringLiteral("Dashboard") ? 1 : 2)
            << c.page.toStdString();
    }
}

// The groups a user opened and closed stand so on the next page's drawer, whichever page it is.
TEST_F(DrawerOpenersTest, TheGroupsStandAsTheUserLeftThemFromPageToPage)
{
    // Fetched anew at each use: offAllNamed() replaces the page, so a pointer kept from before
    // would refer to the drawer of the page that went.
    const auto drawer = [] {
        auto* page = qobject_cast<QWidget*>(nav::Navigator::instance().currentPage());
        return page ? page->findChild<HKNavigationDrawer*>() : nullptr;
    };
    // Gives the names of the open groups in the order findChildren() finds them. It uses the
    // drawer without a check, so the test asserts that there is one beforehand.
    const auto expanded = [&drawer] {
        QStringList open;
        for (HKDrawerItems* group : drawer()->findChildren<HKDrawerItems*>())
            if (group->isExpanded())
                open << group->objectName();
        return open;
    };
    // No header has been clicked yet in this test, so the state seen here is the page's default.
    nav::Navigator::instance().offAllNamed(AppRoutes::inventory);
    settle();
    ASSERT_TRUE(drawer());
    ASSERT_EQ(expanded(), QStringList{QStringLiteral("Inventory Entry")}) << "a page's own group opens with it";
    // Closed by the user, and "Register" opened.
    UserInput::click(drawer()->findChild<HKDrawerItems*>(QStringLiteral("Inventory Entry"))->header());
    // One group is closed and another opened, so that both kinds of choice have to survive the
    // page changes that follow.
    UserInput::click(drawer()->findChild<HKDrawerItems*>(QStringLiteral("Register"))->header());
    const QStringList left = expanded();
    ASSERT_EQ(left, QStringList{QStringLiteral("Register")});

    // The inventory page comes up again on purpose: by default it opens "Inventory Entry", and
    // here that group has to stay closed because the user closed it.
    for (const QString& next : {AppRoutes::report, AppRoutes::inventory, AppRoutes::dashboard}) {
        nav::Navigator::instance().offAllNamed(next);
        settle();
        ASSERT_TRUE(drawer()) << next.toStdString();
        EXPECT_EQ(expanded(), left) << next.toStdString();
    }
}
