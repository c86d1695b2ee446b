/*
 * Drives the navigator's page stack through named routes and directly built pages, then checks the
 * per-type handlers of nav::Opener. The fixture's page builders, binding and controller all write
 * to one log, so a test can compare the exact order in which they ran. Its guards read two flags
 * of the fixture, which tests flip between navigations to refuse or admit a route. The navigator
 * and the registry are shared instances, so each test builds its routes in SetUp and empties both
 * in TearDown.
 */
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"

#include <gtest/gtest.h>

namespace {

// Keeps a reference to the flag, so a guard already in the route table follows later changes to
// it. Returning nullopt lets the navigation go on to the route asked for.
class Redirect : public nav::RouteGuard {
public:
    Redirect(bool& active, QString to) : m_active(active), m_to(std::move(to)) {}
    std::optional<QString> redirect(const QString&) override { return m_active ? std::optional(m_to) : std::nullopt; }

private:
    bool& m_active;
    QString m_to;
};

class RouteController : public rx::Controller {
public:
    explicit RouteController(QStringList& log) : m_log(log) {}
    void onInit() override { m_log << QStringLiteral("init"); }
    void onClose() override { m_log << QStringLiteral("close"); }

private:
    QStringList& m_log;
};

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Takes a name and returns the builder for that page. The log line is written when the
        // navigator calls the builder, not when the table is filled.
        const auto page = [this](const QString& name) {
            return [this, name] {
                log << QStringLiteral("page ") + name;
                auto* object = new QObject();
                object->setObjectName(name);
                return object;
            };
        };
        // lazyPut stores only a factory, so entering the route logs "binding" but no "init". The
        // controller is made when a test calls find.
        const auto binding = [this] {
            log << QStringLiteral("binding");
            rx::Registry::instance().lazyPut<RouteController>(
                [this] { return std::make_shared<RouteController>(log); });
        };
        // /first has no guard or binding, and only /guarded has a binding. /loop and /back
        // redirect to each other while `looping` is true.
        navigator.setRoutes(nav::RouteTable({
            {QStringLiteral("/first"), page(QStringLiteral("first")), {}, {}},
            {QStringLiteral("/guarded"),
             page(QStringLiteral("guarded")),
             binding,
             {std::make_shared<Redirect>(denied, QStringLiteral("/first"))}},
            {QStringLiteral("/loop"),
             page(QStringLiteral("loop")),
             {},
             {std::make_shared<Redirect>(looping, QStringLiteral("/back"))}},
            {QStringLiteral("/back"),
             page(QStringLiteral("back")),
             {},
             {std::make_shared<Redirect>(looping, QStringLiteral("/loop"))}},
        }));
    }
    // The routes' lambdas and guards refer to this fixture's log and flags, and closing
    // controllers write to the log, so everything must be emptied before the fixture is destroyed.
    void TearDown() override
    {
        navigator.clear();
        navigator.setRoutes({});
        rx::Registry::instance().reset();
    }

    nav::Navigator& navigator = nav::Navigator::instance();
    QStringList log;
    bool denied = false;
    bool looping = true;
};

} // namespace

TEST_F(NavigatorTest, GuardsRedirectBeforeTheBindingRuns)
{
    ASSERT_TRUE(navigator.offAllNamed(QStringLiteral("/first")));
    denied = true;
    // True means that a page was entered, not that it was the one asked for: the guard leads to
    // /first, which is pushed over the /first already there, giving depth 2.
    EXPECT_TRUE(navigator.toNamed(QStringLiteral("/guarded")));
    EXPECT_EQ(navigator.currentRoute(), QStringLiteral("/first"));
    EXPECT_FALSE(log.contains(QStringLiteral("binding")));
    EXPECT_EQ(navigator.depth(), 2);

    EXPECT_FALSE(navigator.toNamed(QStringLiteral("/nowhere")));
    // /loop leads to /back, which leads to /loop again, so the navigator has to give up rather
    // than follow the redirects forever.
    EXPECT_FALSE(navigator.toNamed(QStringLiteral("/loop"))) << "a redirect that never settles enters nothing";
    looping = false;
    EXPECT_TRUE(navigator.toNamed(QStringLiteral("/loop")));
}

TEST_F(NavigatorTest, ARoutesControllersLeaveWithIt)
{
    navigator.offAllNamed(QStringLiteral("/first"));
    navigator.toNamed(QStringLiteral("/guarded"));
    // mid(1) skips the "page first" entry of the opening navigation. The binding comes before the
    // page, so a page can find its controllers while it is built.
    EXPECT_EQ(log.mid(1), (QStringList{QStringLiteral("binding"), QStringLiteral("page guarded")}));
    // Creates the controller. Without this call only the factory would be registered, and back
    // would have nothing to log "close" for.
    rx::Registry::instance().find<RouteController>();
    EXPECT_TRUE(navigator.back());
    EXPECT_EQ(navigator.currentRoute(), QStringLiteral("/first"));
    EXPECT_EQ(log.last(), QStringLiteral("close"));
    EXPECT_FALSE(rx::Registry::instance().isRegistered<RouteController>());

    EXPECT_FALSE(navigator.back()) << "the first page stays";
    EXPECT_EQ(navigator.depth(), 1);

    // This time the controller is never looked up, so the check below covers a registration that
    // was not yet used.
    navigator.toNamed(QStringLiteral("/guarded"));
    navigator.offAllNamed(QStringLiteral("/first"));
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_FALSE(rx::Registry::instance().isRegistered<RouteController>()) << "offAllNamed disposes every route";
}

TEST_F(NavigatorTest, AReplacedPageTakesTheTopsPlaceAndItsControllersLeaveFirst)
{
    navigator.offAllNamed(QStringLiteral("/first"));
    navigator.toNamed(QStringLiteral("/guarded"));
    rx::Registry::instance().find<RouteController>();
    // Drops the entries of the setup steps, so the comparison below sees only what replaceTop
    // causes.
    log.clear();

    // The old route's controller is closed before the new page's build runs, so a page that
    // registers the same type gets a fresh one rather than one about to be disposed.
    navigator.replaceTop(
        [this] {
            log << QStringLiteral("page replacement");
            return new QObject();
        },
        QStringLiteral("replacement"));
    EXPECT_EQ(log, (QStringList{QStringLiteral("close"), QStringLiteral("page replacement")}));
    EXPECT_EQ(navigator.depth(), 2);
    EXPECT_EQ(navigator.currentRoute(), QStringLiteral("replacement"));

    // Even steps go to /guarded and odd ones to /first, so the fifth step, i = 4, ends on
    // /guarded. The checks on its binding and on the current route below depend on that.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(navigator.replaceNamed(i % 2 ? QStringLiteral("/first") : QStringLiteral("/guarded")));
    EXPECT_EQ(navigator.depth(), 2) << "replacing never grows the stack";
    EXPECT_TRUE(rx::Registry::instance().isRegistered<RouteController>())
        << "the last route, /guarded, has its binding";

    EXPECT_FALSE(navigator.replaceNamed(QStringLiteral("/nowhere")));
    EXPECT_EQ(navigator.depth(), 2) << "an unknown route leaves the stack alone";
    EXPECT_EQ(navigator.currentRoute(), QStringLiteral("/guarded"));

    navigator.clear();
    navigator.open(
        nav::Placement::replaceTop, [] { return new QObject(); }, QStringLiteral("alone"));
    EXPECT_EQ(navigator.depth(), 1) << "on an empty stack a replacement is the first page";
    navigator.open(
        nav::Placement::push, [] { return new QObject(); }, QStringLiteral("over"));
    EXPECT_EQ(navigator.depth(), 2);
}

namespace {
struct Greeting {
    QString name;
};
struct Farewell {};
} // namespace

TEST(Opener, EachRequestTypeHasItsOwnHandler)
{
    QStringList shown;
    // A refused request is not kept for later: "Ann" appears only once in `shown`, from the open
    // made after the install.
    EXPECT_FALSE(nav::Opener<Greeting>::open({QStringLiteral("Ann")}, nav::Placement::push)) << "nothing installed";
    nav::Opener<Greeting>::install([&](const Greeting& g, nav::Placement p) {
        shown << g.name + (p == nav::Placement::push ? QStringLiteral(" pushed") : QStringLiteral(" replacing"));
    });
    EXPECT_TRUE(nav::Opener<Greeting>::installed());
    EXPECT_FALSE(nav::Opener<Farewell>::installed()) << "another request type is not served by it";
    EXPECT_TRUE(nav::Opener<Greeting>::open({QStringLiteral("Ann")}, nav::Placement::replaceTop));

    // A handler may replace itself while it runs.
    nav::Opener<Greeting>::install([&](const Greeting& g, nav::Placement) {
        shown << g.name;
        // Installing an empty handler clears the slot while this lambda is still running, so the
        // running handler must outlive its own removal. It also leaves no handler behind that
        // refers to the local `shown`.
        nav::Opener<Greeting>::install({});
    });
    EXPECT_TRUE(nav::Opener<Greeting>::open({QStringLiteral("Bo")}, nav::Placement::push));
    EXPECT_FALSE(nav::Opener<Greeting>::installed());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ann replacing"), QStringLiteral("Bo")}));
}
