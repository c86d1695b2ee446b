/*
 * Checks on real widgets that the batch cell and the dialog it opens can be read in the app's
 * theme. Each test applies the theme, shows the cell in a window and waits until that window is
 * exposed, because measurements taken earlier would not reflect the final layout. The cell's chips
 * are then checked for unreadable words, and the dialog for cut figures and sideways scrolling.
 */
#include "app/modules/inventory/views/bom_batch_select.h"
#include "fixtures/layout_check.h"
#include "fixtures/themed_app.h"
#include "fixtures/user_input.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QScrollBar>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// The batches chosen for a bill-of-material line are read on their chips, in the theme a user
// sees, whether the cell has the focus or not.
TEST(BomBatchSelectScreen, TheChosenBatchesChipsCanBeRead)
{
    ThemedApp theme;
    const BomBatchItem steel{QStringLiteral("B-0042"), 6.0, QStringLiteral("inv-1"),
                             QDateTime::currentDateTime().addDays(-2)};
    QDialog line;
    auto* column = new QVBoxLayout(&line);
    // The third argument holds the batches already chosen, so the chip is there from the start and
    // no dialog has to be opened.
    auto* cell = new BomBatchSelect({steel}, [](const QList<BomBatchItem>&) {}, {steel},
                                    QDateTime::currentDateTime(), 4.0, &line);
    column->addWidget(cell);
    line.resize(320, 80);
    line.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
    ASSERT_EQ(cell->chipTexts(), QStringList{QStringLiteral("B-0042")});
    // The unfocused state comes first, since nothing in the loop takes the focus away again.
    for (const bool focused : {false, true}) {
        if (focused)
            cell->setFocus();
        // The short wait runs the event loop, so the focus change is painted before the words are
        // examined.
        QTest::qWait(20);
        EXPECT_EQ(LayoutCheck::unreadableWords(&line), QStringList()) << (focused ? "focused" : "not focused");
    }
}

// "Select Batch" opened from its cell, over a wide window: it is as wide as its body asks, so
// the figures card reads whole and nothing scrolls sideways.
TEST(BomBatchSelectScreen, TheSelectBatchDialogOpensWideEnoughForItsListAndFigures)
{
    ThemedApp theme;
    QList<BomBatchItem> batches;
    // Long names and growing quantities, 1250.5, 2501 and 3751.5, make the content wide enough to
    // reveal a dialog that is too narrow.
    for (int i = 1; i <= 3; ++i)
        batches << BomBatchItem{QStringLiteral("RM-STEEL-ROD-%1").arg(i), 1250.5 * i, QStringLiteral("inv-%1").arg(i),
                                QDateTime::currentDateTime().addDays(-i)};
    QWidget window;
    window.resize(1366, 768);
    auto* cell = new BomBatchSelect(batches, [](const QList<BomBatchItem>&) {}, {}, QDateTime::currentDateTime(),
                                    12345.75, &window);
    // The window has no layout, so the cell needs its place and size set by hand before it can be
    // clicked.
    cell->setGeometry(20, 20, 200, 36);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog* dialog = nullptr;
    // The dialog is known only through this signal, so the connection has to exist before the
    // click.
    QObject::connect(cell, &BomBatchSelect::dialogShown, [&dialog](QDialog* shown) { dialog = shown; });
    UserInput::click(cell);
    ASSERT_NE(dialog, nullptr);
    UserInput::settle();

    EXPECT_EQ(LayoutCheck::faults(dialog, window.size()), QStringList());
    for (const char* name : {"Requirement", "Selected", "Remaining"}) {
        auto* figure = dialog->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(figure, nullptr);
        // The text's full advance is compared with the label's inner width, without margins,
        // because a label clips text that doesn't fit and gives no error.
        EXPECT_GE(figure->contentsRect().width(), figure->fontMetrics().horizontalAdvance(figure->text()))
            << name << " is cut: " << figure->text().toStdString() << " in a dialog " << dialog->width() << " wide";
    }
    // A scroll bar whose maximum is 0 has no range to move through, so the content fits across.
    for (QAbstractScrollArea* area : dialog->findChildren<QAbstractScrollArea*>())
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << LayoutCheck::describe(area).toStdString();
    dialog->close();
}
