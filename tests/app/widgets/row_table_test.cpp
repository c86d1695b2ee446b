/*
 * Checks a table of typed rows through what its view shows: sorting by header taps, searching,
 * keeping the selection when rows are replaced, and sharing out the column widths. The register
 * tests use a fixture that builds a model from column descriptions and an id function, fills it
 * with three items and hands it to a shown view. They then act on the view or give the model new
 * rows, and read the cell texts back from the view. Two tests stand apart from the fixture: one
 * compares the sync sign's icons and texts, the other builds its own four-column table and resizes
 * it.
 */
#include "app/widgets/sync_sign.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/row_filter_proxy.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/row_table_view.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The rows are written as brace lists, so the order of the fields matters. {"c", "Cog", 9} leaves
// state at none, and only "axle" carries a waiting update.
struct Item {
    QString id;
    QString name;
    double quantity = 0;
    ActionTypes state = ActionTypes::none;
};

// A register of items: the sync sign, the name (searched) and the quantity (sorted as a number).
class RowTableTest : public ::testing::Test {
protected:
    // Runs anew for each fixture test, so no sort, search or selection carries over from one to
    // the next.
    void SetUp() override
    {
        nav::TableColumn<Item> name{QStringLiteral("Name"), [](const Item& i) { return i.name; }};
        name.searchable = true;
        nav::TableColumn<Item> quantity{QStringLiteral("Quantity"),
                                        [](const Item& i) { return QString::number(i.quantity); }};
        // The cell shows text, but sorting needs the number: as texts, "10" would come before "2"
        // and "9".
        quantity.sortKey = [](const Item& i) { return QVariant(i.quantity); };
        quantity.alignment = Qt::AlignRight | Qt::AlignVCenter;
        // The list takes copies of name and quantity, so both must be fully set up by now. Their
        // order here gives the column numbers used below: 0 the sign, 1 the name, 2 the quantity.
        model = std::make_unique<nav::RowTableModel<Item>>(
            QList<nav::TableColumn<Item>>{SyncSign::column<Item>([](const Item& i) { return i.state; }), name,
                                          quantity},
            [](const Item& i) { return i.id; });
        model->setRows(items);
        view.setRowModel(model.get());
        view.setSorting(nav::RowTableView::Sorting::inView);
        view.resize(400, 300);
        view.show();
    }

    // Reads column 1 through the view rather than from items, so the result reflects the sort and
    // search in force.
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < view.rowCount(); ++r)
            out << view.text(r, 1);
        return out;
    }
    // Clicks the header's viewport, 5 pixels inside the section's left edge and halfway down, as a
    // user would, so that the header's own mouse handling is tested too.
    void tapHeader(int column)
    {
        QHeaderView* header = view.horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }

    // The rows' own order is neither by name nor by quantity.
    QList<Item> items{{"c", "Cog", 9}, {"a", "axle", 10, ActionTypes::update}, {"b", "Bolt", 2}};
    // Declared before the view, so it is destroyed after it: the view holds a plain pointer to
    // this model.
    std::unique_ptr<nav::RowTableModel<Item>> model;
    nav::RowTableView view;
};

} // namespace

TEST_F(RowTableTest, HeaderTapsSortAscendingThenReverseAndUnsortedKeepsTheRowsOrder)
{
    EXPECT_EQ(names(), (QStringList{"Cog", "axle", "Bolt"}));
    EXPECT_FALSE(view.horizontalHeader()->isSortIndicatorShown());
    struct Tap {
        int column;
        QStringList names;
        Qt::SortOrder order;
    };
    // The taps build on each other, so their order matters. The second tap on column 2 reverses
    // it, column 1 starts ascending again although the last order was descending, and the tap on
    // column 0 must leave the sort by name and its indicator as they were.
    for (const Tap& t : {Tap{2, {"Bolt", "Cog", "axle"}, Qt::AscendingOrder}, // 2 < 9 < 10: numbers, not texts
                         Tap{2, {"axle", "Cog", "Bolt"}, Qt::DescendingOrder},
                         Tap{1, {"Bolt", "Cog", "axle"}, Qt::AscendingOrder}, // code unit order: capitals first
                         Tap{0, {"Bolt", "Cog", "axle"}, Qt::AscendingOrder}}) { // the sign column does not sort
        tapHeader(t.column);
        EXPECT_EQ(names(), t.names) << t.column;
        EXPECT_EQ(view.horizontalHeader()->sortIndicatorSection(), t.column == 0 ? 1 : t.column);
        EXPECT_EQ(view.horizontalHeader()->sortIndicatorOrder(), t.order);
    }
    // Column -1 takes the sort away. The rows return to the order given to setRows, which shows
    // that sorting never rearranged them.
    view.showSort(-1, Qt::AscendingOrder);
    EXPECT_EQ(names(), (QStringList{"Cog", "axle", "Bolt"}));
    EXPECT_FALSE(view.horizontalHeader()->isSortIndicatorShown());

    // An owner that keeps the order is asked, and the view shows only what the owner shows.
    view.setSorting(nav::RowTableView::Sorting::byOwner);
    QSignalSpy asked(&view, &nav::RowTableView::sortAsked);
    tapHeader(1);
    // Stops the test here if no signal came, since at(0) on an empty spy would be out of range.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(asked.at(0).at(1).value<Qt::SortOrder>(), Qt::AscendingOrder);
    EXPECT_FALSE(view.horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(names(), (QStringList{"Cog", "axle", "Bolt"}));
}

TEST_F(RowTableTest, TheSearchLooksAtSearchableColumnsIgnoringCaseAndSpaces)
{
    struct Case {
        QString search;
        QStringList names;
    };
    // "10" finds nothing although axle's quantity is 10, because only the name column is
    // searchable. Matches stay in the rows' order, so "O" gives Cog before Bolt.
    for (const Case& c :
         {Case{"O", {"Cog", "Bolt"}}, Case{" AX ", {"axle"}}, Case{"10", {}}, Case{"", {"Cog", "axle", "Bolt"}}}) {
        view.setSearch(c.search);
        EXPECT_EQ(names(), c.names) << c.search.toStdString();
    }
}

TEST_F(RowTableTest, NewRowsKeepTheSelectedRowByIdAndTheScrollPosition)
{
    QList<Item> many = items;
    for (int i = 0; i < 60; ++i)
        many.append({QStringLiteral("x%1").arg(i), QStringLiteral("Extra %1").arg(i), double(i)});
    model->setRows(many);
    ASSERT_TRUE(view.selectRow(QStringLiteral("x30")));
    // Set after selectRow, so that 20 is the position in force when the new rows arrive, wherever
    // selecting x30 left the view.
    view.verticalScrollBar()->setValue(20);
    QSignalSpy activated(&view, &nav::RowTableView::rowActivated);

    many.prepend({"new", "Newest", 1}); // every row moves down one
    model->setRows(many);
    EXPECT_EQ(view.selectedRowId(), QStringLiteral("x30"));
    // Three items and x0 to x29 put x30 at row 33, and the row prepended makes it 34.
    EXPECT_EQ(view.currentIndex().row(), 34);
    EXPECT_EQ(view.verticalScrollBar()->value(), 20);

    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.at(0).at(0).toString(), QStringLiteral("x31"));

    // x31 is the current row since the Down key, so this removes the selected row itself.
    many.removeIf([](const Item& i) { return i.id == QStringLiteral("x31"); });
    model->setRows(many);
    EXPECT_EQ(view.selectedRowId(), QString()) << "a row that left takes the selection with it";
}

TEST(SyncSign, AWaitingChangeShowsAnotherSignThanASyncedRow)
{
    for (const ActionTypes waiting : {ActionTypes::create, ActionTypes::update, ActionTypes::delete_}) {
        // Compared as images because QImage compares by content, which QIcon and QPixmap do not
        // offer.
        EXPECT_NE(SyncSign::icon(waiting).pixmap(24).toImage(), SyncSign::icon(ActionTypes::none).pixmap(24).toImage());
        EXPECT_EQ(SyncSign::describe(waiting), QStringLiteral("Waiting for upload"));
    }
    EXPECT_EQ(SyncSign::describe(ActionTypes::none), QStringLiteral("Synced"));
}

namespace {

struct Line {
    QString id;
    QString text;
};

} // namespace

// The columns share a wide table's width, each at least as wide as its words; in a narrow table
// they keep their words' width and the table scrolls sideways to the last one. A fixed column
// keeps its width either way.
TEST(ColumnFitTest, ColumnsShareTheWidthWhenTheyFitAndScrollToTheLastWhenNot)
{
    const QString longText = QStringLiteral("a long description of the batch that needs its room");
    using C = nav::TableColumn<Line>;
    nav::RowTableModel<Line> model(
        {C{QStringLiteral("Sr"), [](const Line& l) { return l.id; }},
         C{QStringLiteral("Description"), [](const Line& l) { return l.text; }},
         C{QStringLiteral("Closing"), [](const Line&) { return QStringLiteral("1234.50 Kilogram"); }},
         C{QStringLiteral("Batch"), [](const Line&) { return QStringLiteral("P_001350-XY"); }}},
        [](const Line& l) { return l.id; });
    model.setRows({{QStringLiteral("1"), longText}, {QStringLiteral("2"), QStringLiteral("short")}});
    nav::RowTableView view;
    view.setRowModel(&model);
    // The header has sections only once the model is set, so this comes after setRowModel. It
    // comes before fitColumnsOrScroll, which thus meets column 0 already fixed at 50.
    view.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    view.horizontalHeader()->resizeSection(0, 50);
    nav::fitColumnsOrScroll(&view);
    view.show();
    const QFontMetrics metrics(view.font());
    QHeaderView* header = view.horizontalHeader();
    // The second 1200 checks that the columns grow back after having been narrow.
    for (const int width : {1200, 300, 1200}) {
        SCOPED_TRACE(width);
        view.resize(width, 200);
        // Lets the event loop run, so that layout work put off by the resize is done before the
        // sizes are read.
        QTest::qWait(10);
        QCoreApplication::processEvents();
        // The viewport is the width the columns really have; the view's frame takes part of the
        // 1200 or 300.
        const int shown = view.viewport()->width();
        EXPECT_EQ(header->sectionSize(0), 50) << "the fixed column";
        EXPECT_GE(header->sectionSize(1), metrics.horizontalAdvance(longText)) << "never squeezed";
        EXPECT_GE(header->sectionSize(2), metrics.horizontalAdvance(QStringLiteral("1234.50 Kilogram")));
        QScrollBar* across = view.horizontalScrollBar();
        if (width == 1200) {
            EXPECT_EQ(header->length(), shown) << "the whole width, shared";
            EXPECT_EQ(across->maximum(), 0);
        } else {
            EXPECT_GT(header->length(), shown);
            across->setValue(across->maximum());
            EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), shown) << "the last one reached";
            // Back to the start, so the next width is not measured from a scrolled table.
            across->setValue(0);
        }
    }
}
