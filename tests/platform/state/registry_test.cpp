/*
 * Checks how the registry makes, finds, starts and closes controllers, and when observable values
 * announce a change. Probes write their init and close into a Lifecycle list, from which the tests
 * read what happened and in which order. The registry is one instance for the process, so the
 * fixture resets it after each test.
 */
#include "platform/state/observable.h"
#include "platform/state/registry.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

struct Lifecycle {
    QStringList events;
};

// Keeps a reference to the log, so the log must outlive the probe up to its close.
class Probe : public rx::Controller {
public:
    Probe(Lifecycle& log, QString name) : m_log(log), m_name(std::move(name)) {}
    QString name() const { return m_name; }

protected:
    void onInit() override { m_log.events << m_name + QStringLiteral(" init"); }
    void onClose() override { m_log.events << m_name + QStringLiteral(" close"); }

private:
    Lifecycle& m_log;
    QString m_name;
};

class RegistryTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so a probe closed by the reset still finds
    // its log.
    void TearDown() override { rx::Registry::instance().reset(); }
    rx::Registry& registry = rx::Registry::instance();
    Lifecycle log;
};

} // namespace

TEST_F(RegistryTest, PutKeepsTheRegisteredOneAndDropsTheOfferUnstarted)
{
    const auto first = registry.put(std::make_shared<Probe>(log, QStringLiteral("first")));
    // The offered probe leaves no trace in the log, neither an init nor, when it is dropped, a
    // close.
    const auto second = registry.put(std::make_shared<Probe>(log, QStringLiteral("second")));
    EXPECT_EQ(second, first);
    EXPECT_EQ(log.events, QStringList{QStringLiteral("first init")});
    EXPECT_TRUE(registry.remove<Probe>());
    EXPECT_FALSE(registry.remove<Probe>());
    EXPECT_EQ(log.events, (QStringList{QStringLiteral("first init"), QStringLiteral("first close")}));
}

TEST_F(RegistryTest, LazyOnesAreMadeAtTheFirstLookupAndUnstartedOnesCloseSilently)
{
    int made = 0;
    registry.lazyPut<Probe>([&] {
        ++made;
        return std::make_shared<Probe>(log, QStringLiteral("lazy"));
    });
    EXPECT_TRUE(registry.isRegistered<Probe>());
    EXPECT_EQ(made, 0);
    // Both lookups must give the same probe, so the factory runs once and made stops at 1.
    EXPECT_EQ(registry.find<Probe>(), registry.find<Probe>());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(log.events, QStringList{QStringLiteral("lazy init")});

    registry.remove<Probe>();
    registry.lazyPut<Probe>([&] {
        ++made;
        return std::make_shared<Probe>(log, QStringLiteral("never"));
    });
    registry.remove<Probe>();
    EXPECT_EQ(made, 1) << "a factory never looked up makes nothing, not even at its removal";
    EXPECT_THROW(registry.find<Probe>(), rx::NotRegistered);
}

TEST_F(RegistryTest, TagsKeepCopiesApartAndHaveFiveOrFifteenCharacters)
{
    const auto a = registry.put(std::make_shared<Probe>(log, QStringLiteral("a")), QStringLiteral("abcde"));
    const auto b = registry.put(std::make_shared<Probe>(log, QStringLiteral("b")), QStringLiteral("abcdefghij12345"));
    EXPECT_NE(a, b);
    EXPECT_EQ(registry.find<Probe>(QStringLiteral("abcde"))->name(), QStringLiteral("a"));
    // The probes under tags do not count as the untagged one.
    EXPECT_FALSE(registry.isRegistered<Probe>());
    // Lengths 4, 6 and 14, right beside the accepted 5 and 15.
    for (const QString& tag : {QStringLiteral("abcd"), QStringLiteral("abcdef"), QStringLiteral("abcdefghij1234")})
        EXPECT_THROW(registry.put(std::make_shared<Probe>(log, tag), tag), std::invalid_argument) << tag.toStdString();
}

TEST_F(RegistryTest, AScopeTakesWithItWhatWasRegisteredWhileItWasOpen)
{
    // Registered before the scope opens, so disposing of the scope must leave it alone.
    registry.put(std::make_shared<Probe>(log, QStringLiteral("outside")), QStringLiteral("outer"));
    registry.openScope(7);
    registry.put(std::make_shared<Probe>(log, QStringLiteral("route")));
    registry.lazyPut<Probe>([&] { return std::make_shared<Probe>(log, QStringLiteral("lazy")); },
                            QStringLiteral("lazy1"));
    // Closing removes nothing: "lazy1" can still be looked up, and only disposeScope(7) takes it
    // away. What counts is when the factory was registered, not when it made its probe.
    registry.closeScope();
    registry.find<Probe>(QStringLiteral("lazy1")); // made after the scope closed, still the route's

    registry.disposeScope(7);
    EXPECT_FALSE(registry.isRegistered<Probe>());
    EXPECT_FALSE(registry.isRegistered<Probe>(QStringLiteral("lazy1")));
    EXPECT_TRUE(registry.isRegistered<Probe>(QStringLiteral("outer")));
    EXPECT_TRUE(log.events.contains(QStringLiteral("route close")));
    EXPECT_TRUE(log.events.contains(QStringLiteral("lazy close")));
}

TEST(Observable, AnnouncesRealChangesUntilItsListenerIsGone)
{
    rx::Rx<QString> text(QStringLiteral("a"));
    rx::RxList<int> list;
    int heard = 0;
    auto context = std::make_unique<QObject>();
    text.listen(context.get(), [&] { ++heard; });
    list.listen(context.get(), [&] { ++heard; });
    text.set(QStringLiteral("a"));
    EXPECT_EQ(heard, 0) << "an equal value is no change";
    text.set(QStringLiteral("b"));
    list.append(1);
    list.append(2);
    // One announcement from the text and two from the list, as both listeners raise the same
    // counter.
    EXPECT_EQ(heard, 3) << "each append is announced";
    list.clear();
    list.clear();
    EXPECT_EQ(heard, 4) << "clearing an empty list is no change";
    // Destroying the context ends the listening, so the change to "c" goes unheard and the count
    // stays at 4.
    context.reset();
    text.set(QStringLiteral("c"));
    EXPECT_EQ(heard, 4);
}
