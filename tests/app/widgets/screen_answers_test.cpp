/*
 * Checks how a request is answered by the screen installed for its type, and by a placeholder
 * dialog when none is installed. The tests install countOn, which notes the start number in the
 * shared list and answers one more, then go through Screens::ask for the answer or Screens::open
 * for the effect alone. The installed screen and the list both outlive a test, so the fixture
 * clears them after each one.
 */
#include "app/widgets/screens.h"
#include "fixtures/await.h"
#include "fixtures/screen_driver.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A screen that answers with a number, asked with the number it starts from.
struct CountRequest {
    int start = 0;
    using Answer = int;
    bool operator==(const CountRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Count"), true}; }
};

QList<int> asked;

QCoro::Task<std::optional<int>> countOn(CountRequest request)
{
    asked.append(request.start);
    co_return request.start + 1;
}

class ScreenAnswersTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Screens::Answering<CountRequest>::install({});
        asked.clear();
    }
};

TEST_F(ScreenAnswersTest, TheInstalledScreenAnswersAndOpenRunsItWithoutTheAnswer)
{
    Screens::Answering<CountRequest>::install(&countOn);
    EXPECT_EQ(await(Screens::ask(CountRequest{41})), 42);
    Screens::open(CountRequest{7});
    EXPECT_EQ(asked, (QList<int>{41, 7})) << "open reaches the same screen";
    EXPECT_EQ(ScreenDriver::dialog(QStringLiteral("Count")), nullptr) << "no placeholder while one is installed";
}

TEST_F(ScreenAnswersTest, WithoutAScreenThePlaceholderOpensAndClosingItAnswersNone)
{
    // The first pass reaches the empty state by installing and removing, the second starts from
    // it; both must behave alike.
    for (const bool once : {true, false}) {
        if (once) {
            // Installed and taken away again: the placeholder is back.
            Screens::Answering<CountRequest>::install(&countOn);
            Screens::Answering<CountRequest>::install({});
        }
        // Held rather than awaited, because the click that ends the wait is only sent further
        // down.
        QCoro::Task<std::optional<int>> asking = Screens::ask(CountRequest{1});
        QDialog* placeholder = ScreenDriver::waitForDialog(QStringLiteral("Count"));
        ASSERT_NE(placeholder, nullptr);
        EXPECT_FALSE(asking.isReady()) << "the answer waits for the dialog";
        UserInput::postClick(ScreenDriver::button(placeholder, QStringLiteral("Close")));
        EXPECT_EQ(await(std::move(asking)), std::nullopt);
        EXPECT_TRUE(asked.isEmpty());
        Screens::open(CountRequest{2});
        QDialog* opened = ScreenDriver::waitForDialog(QStringLiteral("Count"));
        ASSERT_NE(opened, nullptr) << "open shows the placeholder too";
        UserInput::postClick(ScreenDriver::button(opened, QStringLiteral("Close")));
        // A QPointer turns null when its dialog is destroyed, so no closed placeholder is left for
        // the next pass to find.
        QPointer<QDialog> closing = opened;
        EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); })) << "the placeholder goes once closed";
        EXPECT_TRUE(asked.isEmpty());
    }
}

} // namespace
