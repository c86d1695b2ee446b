/*
 * Builds the dashboard page and keeps it in step with the DashboardController it shares with the
 * product picker. The constructor lays out the picker, the tile area and two table cards inside a
 * scroll area, then listens to the controller's values. A change of tiles leads to rebuildTiles(),
 * which makes the groups anew, and a change of a table or its sorting to showTable(). Header
 * clicks and tile taps travel the other way, as calls on the controller whose results come back
 * later. Resizing goes through arrange(), which must have m_compact right before the tiles are
 * made again.
 */
#include "dashboard_view.h"

#include "app/modules/dashboard/controllers/dashboard_controller.h"
#include "app/modules/dashboard/views/batch_list_dialog.h"
#include "app/modules/dashboard/views/dashboard_select_product.h"
#include "app/modules/dashboard/views/products_table_view.h"
#include "app/modules/dashboard/views/stage_tile_card.h"
#include "platform/widgets/flow_layout.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_layout.h"
#include "app/widgets/screens.h"
#include "platform/state/bound_task.h"
#include "platform/state/registry.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

// The controller is looked up, not made, and is used at once, so it has to be registered before
// the page is built. m_controller is declared before m_picker and therefore already set when the
// picker receives it.
DashboardView::DashboardView(QWidget* parent)
    : QWidget(parent),
      m_controller(rx::Registry::instance().find<DashboardController>()),
      m_picker(new DashboardSelectProduct(m_controller)),
      m_pickerRow(new QHBoxLayout),
      m_tilesArea(new QWidget),
      m_salesTable(new ProductsTableView(ProductType::sales)),
      m_purchaseTable(new ProductsTableView(ProductType::purchase))
{
    setObjectName(QStringLiteral("Dashboard"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tiles and tables wider than a small window scroll sideways rather than being cut off.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("DashboardContent"));
    // Selecting by object name keeps the background on this widget alone; a bare property would
    // also reach its children.
    content->setStyleSheet(QStringLiteral("#DashboardContent { background: #fafafa; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    m_pickerRow->addWidget(m_picker);
    column->addLayout(m_pickerRow);
    // Constructed on m_tilesArea, the flow layout becomes that widget's layout, which
    // rebuildTiles() later fetches through layout().
    new nav::FlowLayout(m_tilesArea, 16, nav::FlowLayout::LineAlignment::spread);
    column->addWidget(m_tilesArea);
    // Set here rather than in the initialiser list, but before arrange(), which turns its
    // direction between column and row.
    m_tables = new QBoxLayout(QBoxLayout::TopToBottom);
    m_tables->setSpacing(16);
    m_tables->addWidget(tableCard(QStringLiteral("Top 10 Sales Products"), m_salesTable), 1);
    m_tables->addWidget(tableCard(QStringLiteral("Top 10 Purchase Materials"), m_purchaseTable), 1);
    column->addLayout(m_tables);
    column->addStretch();
    scroll->setWidget(content);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new HKLayout(scroll, QStringLiteral("Inventory Dashboard")));

    // Both departments share one area, so a change in either list rebuilds both groups.
    m_controller->salesTiles.listen(this, [this] { rebuildTiles(); });
    m_controller->purchaseTiles.listen(this, [this] { rebuildTiles(); });
    for (const ProductType type : {ProductType::sales, ProductType::purchase}) {
        const bool sales = type == ProductType::sales;
        // One handler serves the four values of a table. It reads the current state itself, so the
        // order in which they change does not matter.
        const auto show = [this, type] { showTable(type); };
        (sales ? m_controller->salesTable : m_controller->purchaseTable).listen(this, show);
        (sales ? m_controller->salesSortColumn : m_controller->purchaseSortColumn).listen(this, show);
        (sales ? m_controller->isSalesSortAscending : m_controller->isPurchaseSortAscending).listen(this, show);
        (sales ? m_controller->isSalesSorted : m_controller->isPurchaseSorted).listen(this, show);
        ProductsTableView* table = sales ? m_salesTable : m_purchaseTable;
        // The header only asks: the controller sorts, and the new order comes back through the
        // listeners above.
        connect(table, &nav::RowTableView::sortAsked, this, [this, sales](int sortColumn, Qt::SortOrder order) {
            if (sales)
                m_controller->sortProductSales(sortColumn, order == Qt::AscendingOrder);
            else
                m_controller->sortProductPurchase(sortColumn, order == Qt::AscendingOrder);
        });
        connect(table, &nav::RowTableView::rowActivated, this,
                [](const QString& id) { Screens::open(ProductDetailsRequest{id}); });
        // Shows what the controller already holds instead of waiting for its next change.
        showTable(type);
    }
    rebuildTiles();
    arrange();
}

// Adding the table to the card's layout makes the card its parent and owner; the view's own
// pointer stays usable for display().
QFrame* DashboardView::tableCard(const QString& heading, ProductsTableView* table)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("DashboardTableCard"));
    card->setStyleSheet(
        QStringLiteral("#DashboardTableCard { background: white; border: 1px solid #e0e0e0; border-radius: 8px; }"));
    auto* column = new QVBoxLayout(card);
    auto* title = new QLabel(heading, card);
    QFont bold = title->font();
    bold.setPixelSize(16);
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(table);
    return card;
}

QList<StageTileGroup*> DashboardView::tileGroups() const
{
    // Reads the groups from the widget tree, so no separate list has to be kept in step when they
    // are deleted.
    return m_tilesArea->findChildren<StageTileGroup*>(QString(), Qt::FindDirectChildrenOnly);
}

bool DashboardView::tablesSideBySide() const
{
    // The layout's direction, as arrange() last set it, is the only record of this state.
    return m_tables->direction() == QBoxLayout::LeftToRight;
}

void DashboardView::rebuildTiles()
{
    // Deleted at once, not later, so that tileGroups() and the layout hold no old groups when the
    // new ones are added.
    for (StageTileGroup* group : tileGroups())
        delete group;
    struct Group {
        QString title;
        QColor color;
        QList<StageTile> tiles;
    };
    for (const Group& g :
         {Group{QStringLiteral("Sales"), QColor(0xff, 0x57, 0x22), m_controller->salesTiles.values()},
          Group{QStringLiteral("Purchases"), QColor(0x21, 0x96, 0xf3), m_controller->purchaseTiles.values()}}) {
        // A department without tiles gets no box at all, not an empty one.
        if (g.tiles.isEmpty())
            continue;
        auto* group = new StageTileGroup(g.title, g.color, g.tiles, m_compact, m_tilesArea);
        connect(group, &StageTileGroup::tileTapped, this, &DashboardView::onTileTapped);
        m_tilesArea->layout()->addWidget(group);
        // A child added to a parent that is already on screen stays hidden until it is shown.
        group->show();
    }
    m_tilesArea->updateGeometry();
}

void DashboardView::showTable(ProductType type)
{
    const DashboardController& c = *m_controller;
    if (type == ProductType::sales)
        m_salesTable->display(c.salesTable(), c.isSalesSorted(), c.salesSortColumn(), c.isSalesSortAscending());
    else
        m_purchaseTable->display(c.purchaseTable(), c.isPurchaseSorted(), c.purchaseSortColumn(),
                                 c.isPurchaseSortAscending());
}

void DashboardView::onTileTapped(const StageTile& tile)
{
    // The tile is copied into the callback, because rebuildTiles() may delete the card it came
    // from before the answer arrives. A non-empty message means there is no list to show.
    rx::runThenCallback(
        m_controller->openTile(tile), this,
        [this, tile](TileOpening opening) {
            if (!opening.message.isEmpty()) {
                GetViews::showSnackBar(opening.message);
                return;
            }
            auto* dialog = new BatchListDialog(m_controller->selectedProduct(), tile, opening.batches, window());
            // open() returns at once, so the dialog has to delete itself when it is closed.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
            Q_EMIT batchListShown(dialog);
        },
        rx::LogError{lcApp, "The batch list cannot be read:"});
}

void DashboardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void DashboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Focus is set in the next turn of the event loop, once showing has finished. With the picker
    // as context the timer does nothing if the picker is gone by then.
    QTimer::singleShot(0, m_picker, [picker = m_picker] { picker->setFocus(); });
}

void DashboardView::arrange()
{
    const int w = width();
    m_pickerRow->setAlignment(m_picker, w > narrowUpTo ? Qt::AlignRight : Qt::AlignHCenter);
    m_tables->setDirection(w >= tablesSideBySideFrom ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // At a height of 800 each table gets 400 pixels on a page wider than 600, else 320. A height
    // of 200 would give 100 or 80, which the floor below raises to 120.
    const int tableHeight = height() * (w > narrowUpTo ? 50 : 40) / 100;
    m_salesTable->setFixedHeight(qMax(120, tableHeight));
    m_purchaseTable->setFixedHeight(qMax(120, tableHeight));
    const bool compact = w <= narrowUpTo;
    // Cards get their fixed size when made, so crossing the 600 pixel limit needs new ones, while
    // other resizes keep them. m_compact is set first because rebuildTiles() reads it.
    if (compact != m_compact) {
        m_compact = compact;
        rebuildTiles();
    }
}
