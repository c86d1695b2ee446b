#include "app/modules/settings/views/segment_toggle.h"
#include "fixtures/themed_app.h"
#include "fixtures/user_input.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// What the theme draws, read from the pixels of a shown widget.
class ThemeDrawingTest : public ::testing::Test {
protected:
    void show(QWidget& widget)
    {
        widget.show();
        (void)QTest::qWaitForWindowExposed(&widget);
        UserInput::settle();
    }
    static int lightness(QRgb pixel) { return QColor(pixel).lightness(); }
    const ThemedApp theme;
};

} // namespace

// The handle is the darker part of a scroll bar, so that it reads as the thing to drag.
TEST_F(ThemeDrawingTest, AScrollBarsHandleIsDarkerThanItsTrack)
{
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    bar.setValue(0);
    bar.resize(16, 300);
    show(bar);
    const QImage picture = bar.grab().toImage();
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.value();
    option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    const QRect track = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, &bar);
    ASSERT_TRUE(handle.isValid() && track.isValid());
    const int handleShade = lightness(picture.pixel(handle.center()));
    const int trackShade = lightness(picture.pixel(track.center()));
    EXPECT_LT(handleShade + 30, trackShade) << "handle " << handleShade << ", track " << trackShade;
}

// Each half of the Sales/Purchase switch keeps room for its words and its sync sign side by side,
// whichever half is chosen, at the least width the settings dialogs give it.
TEST_F(ThemeDrawingTest, TheSwitchsSyncSignsStandBesideTheirWords)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* types = new SegmentToggle(QStringLiteral("Sales"), QStringLiteral("Purchase"), true, &host);
    types->setMinimumWidth(250);
    layout->addWidget(types, 0, Qt::AlignHCenter);
    show(host);
    for (const int chosen : {0, 1}) {
        UserInput::click(types->segment(chosen));
        for (int half = 0; half < 2; ++half) {
            QPushButton* segment = types->segment(half);
            auto* words = segment->findChild<QLabel*>(QStringLiteral("segmentLabel"));
            auto* sign = segment->findChild<QLabel*>(QStringLiteral("syncStateIcon"));
            ASSERT_TRUE(words && sign);
            const QRect text(words->geometry().topLeft(), words->sizeHint());
            SCOPED_TRACE(words->text().toStdString());
            EXPECT_FALSE(sign->geometry().intersects(text)) << "the sign is not drawn over the words";
            EXPECT_TRUE(segment->rect().contains(sign->geometry())) << "the sign lies inside its half";
            EXPECT_TRUE(segment->rect().contains(text)) << "the words lie inside their half";
        }
    }
}

// A button with the keyboard focus turns green whether it is filled or outlined, so that Tab
// shows where Enter will land on every button of a dialog.
TEST_F(ThemeDrawingTest, AFocusedButtonTurnsGreenFilledOrOutlined)
{
    for (const bool outlined : {false, true}) {
        SCOPED_TRACE(outlined ? "outlined" : "filled");
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        auto* button = new QPushButton(QStringLiteral("Close"), &host);
        button->setProperty("outlined", outlined);
        auto* other = new QPushButton(QStringLiteral("Other"), &host);
        layout->addWidget(button);
        layout->addWidget(other);
        show(host);
        QApplication::setActiveWindow(&host);
        other->setFocus();
        UserInput::settle();
        const auto face = [&] { return QColor(button->grab().toImage().pixel(4, button->height() / 2)); };
        const QColor unfocused = face();
        button->setFocus();
        UserInput::settle();
        ASSERT_TRUE(button->hasFocus());
        const QColor focused = face();
        EXPECT_EQ(focused, QColor(0x4c, 0xaf, 0x50)) << focused.name().toStdString() << " from "
                                                      << unfocused.name().toStdString();
    }
}
