/*
 * Builds the settings page as a scrolled column of cards and lays their tiles out again as the
 * window's width changes. The constructor reads the user's rights, makes each card with addCard(),
 * fills its tile list and then stores the card in m_cards. Tiles get their grid places only in
 * arrange(), which therefore has to run after the cards are stored. A click either runs a plain
 * function or, through addOpeningTile(), a task that opens a dialog. The printer tile's subtitle
 * follows the controller's value through showPrinter().
 */
#include "settings_view.h"

#include "app/modules/settings/controllers/settings_controller.h"
#include "app/modules/settings/views/batch_specs_manager.h"
#include "app/modules/settings/views/category_manager.h"
#include "app/modules/settings/views/company_details.h"
#include "app/modules/settings/views/label_print_config_view.h"
#include "app/modules/settings/views/product_specs_dialog.h"
#include "app/modules/settings/views/settings_tile.h"
#include "app/modules/settings/views/stage_manager_view.h"
#include "app/domain/app_routes.h"
#include "app/connection/user_access.h"
#include "app/utils/utils.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_layout.h"
#include "app/widgets/screens.h"
#include "platform/navigation/navigator.h"
#include "platform/state/one_opening.h"
#include "platform/state/registry.h"
#include "app/domain/log_categories.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// An exception from the rights lookup counts as "not the owner", so the page is still built, only
// without the owner's tiles.
bool signedInOwner()
{
    try {
        return PermissionsManager::isAdmin();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

SettingsView::SettingsView(QWidget* parent)
    : QWidget(parent), m_controller(rx::Registry::instance().find<SettingsController>())
{
    setObjectName(QStringLiteral("SettingsView"));
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("settingsBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    m_column = new QVBoxLayout(body);
    m_column->setSpacing(20);
    m_column->setContentsMargins(20, 35, 20, 15);

    // Both rights are read once, while the page is built; a later change of rights does not add or
    // remove tiles on this page.
    const bool owner = signedInOwner();
    const bool clientRight = PermissionsManager::moduleHasAnyPermission(ModuleKey::client);

    Card general = addCard(m_column, QStringLiteral("General"));
    m_printer =
        addTile(general, QStringLiteral("▨"), QStringLiteral("Printer"), QString(), [this] { _showPrinterDevices(); });
    addOpeningTile(general, QStringLiteral("▨"), QStringLiteral("Label Print Config"),
            QStringLiteral("Manage label print config"), [] { return LabelPrintConfigView::open(); });
    // The list stores a copy of the card, so this comes after its last tile: a tile added to the
    // local card afterwards would be missing from m_cards and never be placed by arrange().
    m_cards.append(general);

    if (owner) {
        Card users = addCard(m_column, QStringLiteral("Users"), true);
        addTile(users, QStringLiteral("☺"), QStringLiteral("Users"), QStringLiteral("Manage users"),
                [] { nav::Navigator::instance().toNamed(AppRoutes::users); });
        m_cards.append(users);
    }

    Card preferences = addCard(m_column, QStringLiteral("Preferences"));
    addOpeningTile(preferences, QStringLiteral("☰"), QStringLiteral("Product Category"),
            QStringLiteral("Make changes in Category"), [] { return CategoryManager::open(); });
    addOpeningTile(preferences, QStringLiteral("☷"), QStringLiteral("Product Specifications"),
            QStringLiteral("Make changes in Specifications"), [] { return ProductSpecsDialog::getDialog(); });
    if (owner) {
        addOpeningTile(preferences, QStringLiteral("≣"), QStringLiteral("Batch Specifications"),
                QStringLiteral("Make changes in Batch Specifications"), [] { return BatchSpecsManager::open(); });
        addOpeningTile(preferences, QStringLiteral("abc"), QStringLiteral("Departments"), QStringLiteral("Manage Department"),
                [] { return StageManagerView::open(); });
        addOpeningTile(preferences, QStringLiteral("▣"), QStringLiteral("Company Details"),
                QStringLiteral("Update company details"), [] { return CompanyDetails::open(true); });
    }
    if (clientRight)
        addTile(preferences, QStringLiteral("☻"), QStringLiteral("Client Details"), QStringLiteral("Manage clients"),
                [] { Screens::open(ClientRegisterRequest{ClientType::customer}); });
    m_cards.append(preferences);
    // Takes the spare height below the last card, so the cards are not stretched on a tall window.
    m_column->addStretch();

    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HKLayout(scroll, QStringLiteral("Settings")));

    m_controller->printer.listen(this, [this] { showPrinter(); });
    // The printer tile was made with an empty subtitle; this gives it its first text.
    showPrinter();
    arrange();
}

// Makes the frame with its heading, rule and an empty grid. The card is returned by value, and the
// caller has to append it to m_cards itself.
SettingsView::Card SettingsView::addCard(QVBoxLayout* column, const QString& heading, bool wholeWidth)
{
    Card card;
    card.wholeWidth = wholeWidth;
    card.frame = new QFrame();
    card.frame->setObjectName(QStringLiteral("settingsCard"));
    auto* inner = new QVBoxLayout(card.frame);
    inner->setContentsMargins(10, 10, 10, 10);
    auto* title = new QLabel(heading, card.frame);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(18);
    title->setFont(bold);
    inner->addWidget(title);
    auto* rule = new QFrame(card.frame);
    rule->setObjectName(QStringLiteral("settingsCardRule"));
    rule->setFixedHeight(1);
    inner->addWidget(rule);
    card.grid = new QGridLayout();
    card.grid->setSpacing(10);
    inner->addLayout(card.grid);
    column->addWidget(card.frame);
    return card;
}

SettingsTile* SettingsView::addTile(Card& card, const QString& icon, const QString& title, const QString& subtitle,
                                    std::function<void()> run)
{
    // The tile is a child of the card's frame from the start but has no place in the grid yet; it
    // is only noted in the card's list.
    auto* tile = new SettingsTile(icon, title, subtitle, card.frame);
    connect(tile, &QAbstractButton::clicked, this, [run] { run(); });
    card.tiles.append(tile);
    return tile;
}

SettingsTile* SettingsView::addOpeningTile(Card& card, const QString& icon, const QString& title,
                                           const QString& subtitle, std::function<QCoro::Task<void>()> open)
{
    // Clicks given while the store is busy open the tile's dialog once.
    auto opening = std::make_shared<rx::OneOpening>();
    // Each tile has its own guard, shared with the click handler so that it lives as long as the
    // connection; an opening in progress on one tile does not hold back another.
    return addTile(card, icon, title, subtitle, [opening, open = std::move(open)] {
        rx::runLogged(opening->open(rx::Owner([] { return true; }), open, [] {}),
                      rx::LogError{lcSettings, "A settings dialog cannot be opened:"});
    });
}

QList<SettingsTile*> SettingsView::tiles() const
{
    QList<SettingsTile*> all;
    for (const Card& card : m_cards)
        all.append(card.tiles);
    return all;
}

// Compares the whole title, case included, and returns the first match in page order. The result
// is null when no tile has it, as with "Company Details" for a user who is not the owner.
SettingsTile* SettingsView::tile(const QString& title) const
{
    for (SettingsTile* found : tiles())
        if (found->title() == title)
            return found;
    return nullptr;
}

void SettingsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void SettingsView::arrange()
{
    // The width of the whole window decides, not that of this page: 600 is still narrow, 601 is
    // wide.
    const bool wide = window()->width() > 600;
    m_column->setContentsMargins(wide ? 20 : 10, 35, wide ? 20 : 10, 15);
    // Most resizes stay on one side of the limit, say 900 to 1000, and need no new layout. The
    // count check lets the first call through: m_wide starts as true, so on a wide window the
    // tiles would otherwise never enter their grids.
    if (wide == m_wide && !m_cards.isEmpty() && m_cards.first().grid->count() > 0)
        return;
    m_wide = wide;
    for (Card& card : m_cards) {
        const int columns = wide && !card.wholeWidth ? 2 : 1;
        // All tiles leave the grid before any is put back, so no old cell is left holding a tile
        // that moves.
        for (SettingsTile* tile : card.tiles)
            card.grid->removeWidget(tile);
        // Fills row by row: with two columns tile 3 goes to row 1, column 1; with one column it
        // goes to row 3, column 0.
        for (int i = 0; i < card.tiles.size(); ++i)
            card.grid->addWidget(card.tiles.at(i), i / columns, i % columns);
        // Column 1 loses its stretch in the one-column layout; a stretch left from the wide layout
        // would keep half the width empty.
        for (int c = 0; c < 2; ++c)
            card.grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
}

void SettingsView::showPrinter()
{
    const std::optional<POSPrinter>& printer = m_controller->printer();
    m_printer->setSubtitle(printer ? printer->shownName() : QStringLiteral("Select Default Printer"));
}

void SettingsView::_showPrinterDevices()
{
    // The callback holds the controller weakly, so an open device dialog does not keep it alive; a
    // choice made after the controller has gone is dropped, as is a cancelled one.
    const std::weak_ptr<SettingsController> controller = m_controller;
    GetViews::printerDevicesDialog([controller](bool chosen, std::optional<POSPrinter> device) {
        const auto alive = controller.lock();
        if (chosen && device && alive)
            alive->selectPrinter(*device);
    });
}
