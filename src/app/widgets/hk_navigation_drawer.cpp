/*
 * Builds the whole menu in the constructor: a header, then the entries and groups the user's
 * rights let in, each with the action a press runs. Most actions are wrapped so that entryChosen
 * is emitted first, which lets the owner close the drawer, and then a page replaces the current
 * one. Four inventory entries first ask, asynchronously, whether the stages they need exist. The
 * controller supplies the header's texts, the logo and the stage entries, and listeners refresh
 * the header and rebuild the stage groups when these change.
 */
#include "hk_navigation_drawer.h"

#include "app/domain/app_routes.h"
#include "app/widgets/drawer_icons.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_drawer_items.h"
#include "app/widgets/hk_drawer_subitems.h"
#include "app/widgets/nav_drawer_controller.h"
#include "app/widgets/screens.h"
#include "platform/navigation/navigator.h"
#include "platform/state/bound_task.h"
#include "platform/state/registry.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Opens a screen of the inventory entry group when the company has what it needs, else tells why;
// nothing once the drawer is gone (the check may answer after the page has changed).
void openWhen(QObject* drawer, rx::OneRun& checking, const std::function<QCoro::Task<bool>()>& available,
              const QString& missing, const std::function<void()>& open)
{
    // The action starts at once, while the drawer exists; its answer is bound to the drawer.
    checking.run([drawer, available, missing, open] {
        // An exception from the check ends in the same message as a plain no, so a failed lookup
        // and an absent stage look alike to the user.
        return rx::runThenCallback(
            available(), drawer, [missing, open](bool ok) { ok ? open() : GetViews::showSnackBar(missing); },
            [missing](const std::exception&) { GetViews::showSnackBar(missing); });
    });
}

QCoro::Task<bool> hasSaleStages()
{
    // The temporary InventoryStages lives to the end of the full expression, and so across the
    // suspension. Splitting the call from its co_await would destroy it before the answer comes.
    const QList<StageEntry> stages = co_await InventoryStages().getCompanySaleStages();
    co_return !stages.isEmpty();
}

QCoro::Task<bool> hasPurchaseStages()
{
    const QList<StageEntry> stages = co_await InventoryStages().getCompanyPurchaseStages();
    co_return !stages.isEmpty();
}

// The stage is taken by value, so the coroutine's own frame holds it while it is suspended.
QCoro::Task<bool> stagePresent(Stages stage)
{
    co_return co_await InventoryStages().isStagePresent(stage);
}

// (A capturing lambda may not be the coroutine itself: it is gone before the coroutine ends.)
std::function<QCoro::Task<bool>()> hasStage(Stages stage)
{
    return [stage] { return stagePresent(stage); };
}

} // namespace

HKNavigationDrawer::HKNavigationDrawer(QWidget* parent)
    : QFrame(parent),
      m_controller(rx::Registry::instance().put(std::make_shared<NavDrawerController>())),
      m_logo(new QLabel),
      m_company(new QLabel),
      m_user(new QLabel),
      m_email(new QLabel)
{
    setObjectName(QStringLiteral("hkNavigationDrawer"));
    // The button rules match dynamic properties set elsewhere: drawerEntry by topEntry and
    // HKDrawerSubItems, drawerGroup by HKDrawerItems, current by this constructor. A property
    // renamed in one place only loses its style without any error.
    setStyleSheet(QStringLiteral(
        "#hkNavigationDrawer { background: white; border-right: 1px solid #e0e0e0; }"
        "#drawerHeader { background: black; } #drawerHeader QLabel { color: white; }"
        "QPushButton[drawerEntry=true] { text-align: left; border: none; background: transparent; color: black;"
        "  min-height: 32px; min-width: 0; padding-left: 12px; }"
        "QPushButton[drawerEntry=true]:hover { background: #eeeeee; }"
        "QPushButton[drawerEntry=true]:focus { background: #e0e0e0; }"
        "QPushButton[current=true] { background: #e0e0e0; }"
        "QPushButton[drawerGroup=true] { text-align: left; border: none; background: transparent; color: black;"
        "  font-weight: bold; min-height: 34px; padding-left: 12px; }"
        "QPushButton[drawerGroup=true]:focus { background: #e0e0e0; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The scroll area takes ownership of the content. As the content is resized with it and the
    // horizontal bar is off, the menu scrolls only up and down.
    scroll->setWidget(content);

    auto* header = new QFrame(content);
    header->setObjectName(QStringLiteral("drawerHeader"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    m_logo->setFixedSize(50, 50);
    m_logo->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(m_logo, 0, Qt::AlignHCenter);
    QFont bold = m_company->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    m_company->setFont(bold);
    m_company->setAlignment(Qt::AlignCenter);
    headerColumn->addWidget(m_company);
    for (QLabel* small : {m_user, m_email}) {
        QFont font = small->font();
        font.setPixelSize(11);
        small->setFont(font);
        headerColumn->addWidget(small);
    }
    column->addWidget(header);

    // Read once, for the mark on Home; each group asks the navigator for the route itself.
    const QString route = nav::Navigator::instance().currentRoute();
    // Every entry but those of "Master Entry" leaves the drawer: a slide-out drawer closes and the
    // page it opens takes the current page's place (a page checked first may find the drawer gone).
    const auto leave = [self = QPointer<HKNavigationDrawer>(this)](std::function<void()> open) {
        // The signal goes out before open, since open may replace the page this drawer belongs to.
        // The action is copied into the returned lambda, which runs long after leave has returned.
        // It is called without a test, so it must not be empty.
        return [self, open] {
            if (self)
                Q_EMIT self->entryChosen();
            open();
        };
    };
    const auto toRoute = [leave](const QString& name) {
        return leave([name] { nav::Navigator::instance().replaceNamed(name); });
    };
    // Generic, so that one wrapper serves each request type; the fitting Screens::open is settled
    // at compile time for the type passed.
    const auto replacing = [leave](auto request) {
        return leave([request] { Screens::open(request, nav::Placement::replaceTop); });
    };
    // The route given here does not steer the press. HKDrawerItems compares it with the current
    // route to decide whether the group starts expanded, when the user has made no choice for that
    // group yet. The entry's right plays no part in that comparison.
    const auto item = [](const QString& title, const QString& icon, std::function<void()> onTap, AccessLevel level,
                         ModuleKey module, const QString& itemRoute) {
        return DrawerItem{title, icon, std::move(onTap), level, module, itemRoute};
    };
    // The four Master Entry items share this route, so without a remembered choice their group
    // starts expanded on this route only.
    const QString noRoute = QStringLiteral("/AddProduct");

    // The user gets either Dashboard or Home as the first entry, never both.
    const bool dashboard = PermissionsManager::checkModuleAccess(AccessLevel::read, ModuleKey::dashboard);
    if (dashboard) {
        column->addWidget(topEntry(QStringLiteral("Dashboard"), QStringLiteral("home"), toRoute(AppRoutes::dashboard)));
    } else {
        QPushButton* home = topEntry(QStringLiteral("Home"), QStringLiteral("home"), toRoute(AppRoutes::home));
        // Set before the button is first shown, because Qt does not restyle a widget by itself
        // when a property used in a selector changes later.
        home->setProperty("current", route == AppRoutes::home);
        column->addWidget(home);
    }

    // The product editor and the client dialog open over the page with the drawer left as it is.
    const auto over = [](auto request) { return [request] { Screens::open(request, nav::Placement::push); }; };
    // This group and Register are added for every user, and their entries hide themselves one by
    // one. The inventory and stock groups are left out altogether when the user has no right in
    // their module.
    column->addWidget(new HKDrawerItems(
        QStringLiteral("Master Entry"), QStringLiteral("add"),
        {item(QStringLiteral("Add Sale Product"), QStringLiteral("output"),
              over(ProductEditorRequest{ProductType::sales}), AccessLevel::create, ModuleKey::product, noRoute),
         item(QStringLiteral("Add Purchase Material"), QStringLiteral("input"),
              over(ProductEditorRequest{ProductType::purchase}), AccessLevel::create, ModuleKey::product, noRoute),
         item(QStringLiteral("Add Customer"), QStringLiteral("people"), over(ClientEditorRequest{ClientType::customer}),
              AccessLevel::create, ModuleKey::client, noRoute),
         item(QStringLiteral("Add Supplier"), QStringLiteral("business"),
              over(ClientEditorRequest{ClientType::supplier}), AccessLevel::create, ModuleKey::client, noRoute)},
        content));

    if (PermissionsManager::moduleHasAnyPermission(ModuleKey::inventory)) {
        const QString settingsHint = QStringLiteral("\nAdd From Settings->Departments");
        // The check runs outside leave. A press starts openWhen with the drawer still open; only a
        // positive answer emits entryChosen and replaces the page, while a negative one shows the
        // message and leaves the drawer as it is. Wrapped the other way round, the drawer would
        // close before the answer is known. The four checked entries share m_checking.
        const auto checked = [this, leave](std::function<QCoro::Task<bool>()> available, QString missing,
                                           auto request) {
            return [this, available, missing, open = leave([request] {
                                                  Screens::open(request, nav::Placement::replaceTop);
                                              })] { openWhen(this, m_checking, available, missing, open); };
        };
        // These six stages go with the dispatch request; the Return request carries saleDispatch
        // alone in the same place.
        const QList<Stages> dispatchFrom{Stages::saleFG,     Stages::saleLFG,    Stages::saleStore1,
                                         Stages::saleStore2, Stages::saleStore3, Stages::saleStore4};
        // The first four entries need the create right and a stage check; the last three need only
        // read and open at once. A user who may only read inventory therefore sees the group with
        // those three.
        column->addWidget(new HKDrawerItems(
            QStringLiteral("Inventory Entry"), QStringLiteral("inventory"),
            {item(QStringLiteral("Challan Entry(Inward)"), QStringLiteral("arrow_downward"),
                  checked(hasPurchaseStages, QStringLiteral("No stages available for purchase") + settingsHint,
                          AddDocumentRequest{DocTypes::inward, GenerateDocMode::bulk}),
                  AccessLevel::create, ModuleKey::inventory, AppRoutes::inventory),
             item(QStringLiteral("New Batch"), QStringLiteral("layers"),
                  checked(hasSaleStages, QStringLiteral("No stages available for sales") + settingsHint,
                          AddDocumentRequest{DocTypes::internal, GenerateDocMode::single}),
                  AccessLevel::create, ModuleKey::inventory, AppRoutes::inventory),
             item(QStringLiteral("Return"), QStringLiteral("arrow_right_alt"),
                  checked(hasStage(Stages::saleReturn),
                          QStringLiteral("Sale Return department is not available") + settingsHint,
                          StageMoveRequest{StageType::sales, Stages::saleReturn, {Stages::saleDispatch}}),
                  AccessLevel::create, ModuleKey::inventory, AppRoutes::inventory),
             item(QStringLiteral("Challan Dispatch(Outward)"), QStringLiteral("local_shipping"),
                  checked(hasStage(Stages::saleDispatch),
                          QStringLiteral("Dispatch department is not available") + settingsHint,
                          StageMoveRequest{StageType::sales, Stages::saleDispatch, dispatchFrom}),
                  AccessLevel::create, ModuleKey::inventory, AppRoutes::inventory),
             item(QStringLiteral("View Challan Entries(In/Out)"), QStringLiteral("view_agenda"),
                  toRoute(AppRoutes::inventory), AccessLevel::read, ModuleKey::inventory, AppRoutes::inventory),
             item(QStringLiteral("Print Labels"), QStringLiteral("print"), replacing(PrintLabelsRequest{}),
                  AccessLevel::read, ModuleKey::inventory, AppRoutes::inventory),
             item(QStringLiteral("View Batch History"), QStringLiteral("history"), replacing(BatchHistoryRequest{}),
                  AccessLevel::read, ModuleKey::inventory, AppRoutes::inventory)},
            content));
    }

    // Rights are asked per entry, from three modules: inventory, product and client. The routes
    // differ too, so the group can start expanded on the report, products or clients route.
    column->addWidget(new HKDrawerItems(
        QStringLiteral("Register"), QStringLiteral("bar_chart"),
        {item(QStringLiteral("Challan Register(Inward)"), QStringLiteral("document_scanner"),
              replacing(ChallanRegisterRequest{DocTypes::inward}), AccessLevel::read, ModuleKey::inventory,
              AppRoutes::report),
         item(QStringLiteral("Challan Register(Outward)"), QStringLiteral("document_scanner"),
              replacing(ChallanRegisterRequest{DocTypes::outward}), AccessLevel::read, ModuleKey::inventory,
              AppRoutes::report),
         item(QStringLiteral("Product Stock Register"), QStringLiteral("stacked_bar_chart"),
              replacing(ProductStockRegisterRequest{}), AccessLevel::read, ModuleKey::product, AppRoutes::products),
         item(QStringLiteral("Product Register"), QStringLiteral("view_agenda"), replacing(ProductRegisterRequest{}),
              AccessLevel::read, ModuleKey::inventory, AppRoutes::products),
         item(QStringLiteral("Supplier Register"), QStringLiteral("business"),
              replacing(ClientRegisterRequest{ClientType::supplier}), AccessLevel::read, ModuleKey::client,
              AppRoutes::clients),
         item(QStringLiteral("Customer Register"), QStringLiteral("people"),
              replacing(ClientRegisterRequest{ClientType::customer}), AccessLevel::read, ModuleKey::client,
              AppRoutes::clients)},
        content));

    // m_sale and m_purchase are filled and listened for only inside this block, so the listeners
    // never run without their groups.
    if (PermissionsManager::moduleHasAnyPermission(ModuleKey::stockupdate)) {
        // The constructor needs the items at once to match their routes with the current one.
        // setItems replaces only the buttons, so stages that arrive later do not expand the group.
        m_sale = new HKDrawerItems(QStringLiteral("Manage Stock (Sale)"), QStringLiteral("inventory"),
                                   m_controller->saleStageItems.values(), content);
        m_purchase = new HKDrawerItems(QStringLiteral("Manage Stock (Purchase)"), QStringLiteral("inventory"),
                                       m_controller->purchaseStageItems.values(), content);
        column->addWidget(m_sale);
        column->addWidget(m_purchase);
        // A stage entry leaves the drawer like every other entry.
        const auto wrapped = [leave](const QList<DrawerItem>& items) {
            QList<DrawerItem> out;
            // Each entry is a copy, so the controller's lists keep their bare actions. Writing the
            // wrapped action back would wrap it once more at every change.
            for (DrawerItem entry : items) {
                entry.onTap = leave(entry.onTap);
                out.append(entry);
            }
            return out;
        };
        // Replaces the bare entries given to the constructors before one can be pressed; those
        // would open their page without emitting entryChosen.
        m_sale->setItems(wrapped(m_controller->saleStageItems.values()));
        m_purchase->setItems(wrapped(m_controller->purchaseStageItems.values()));
        // Each change rebuilds the group's buttons from the whole list and leaves the group open
        // or closed as it was.
        m_controller->saleStageItems.listen(
            this, [this, wrapped] { m_sale->setItems(wrapped(m_controller->saleStageItems.values())); });
        m_controller->purchaseStageItems.listen(
            this, [this, wrapped] { m_purchase->setItems(wrapped(m_controller->purchaseStageItems.values())); });
    }

    column->addWidget(topEntry(QStringLiteral("Settings"), QStringLiteral("settings"), toRoute(AppRoutes::settings)));
    // Takes up the spare height, so the entries stay together at the top of a tall drawer.
    column->addStretch();

    // These three share one type and fit in one list; the logo's bytes are of another type and are
    // listened to separately.
    for (const auto* observable : {&m_controller->companyName, &m_controller->userName, &m_controller->emailOrUserName})
        observable->listen(this, [this] { showHeader(); });
    m_controller->logoBytes.listen(this, [this] { showHeader(); });
    // Shows what the controller already holds, without waiting for a change.
    showHeader();
}

// Makes an entry that stands outside the groups. It has no parent until the caller adds it to a
// layout, and it checks no right, which is left to the caller. The object name keeps the bare
// title for visibleEntries, as the button's text also carries the icon's glyph.
QPushButton* HKNavigationDrawer::topEntry(const QString& title, const QString& icon, std::function<void()> onTap)
{
    auto* entry = new QPushButton(DrawerIcons::glyph(icon) + QStringLiteral("  ") + title);
    entry->setObjectName(title);
    entry->setProperty("drawerEntry", true);
    QFont bold = entry->font();
    bold.setBold(true);
    entry->setFont(bold);
    connect(entry, &QPushButton::clicked, this, std::move(onTap));
    return entry;
}

// Refreshes the whole header whichever value changed, so one method can serve all four listeners.
void HKNavigationDrawer::showHeader()
{
    QPixmap logo;
    // Bytes that are empty or not a readable image hide the label, so no old logo stays on show.
    if (!m_controller->logoBytes().isEmpty() && logo.loadFromData(m_controller->logoBytes())) {
        // The proportions are kept: a logo of 200 by 100 becomes 50 by 25, centred in the square
        // label.
        m_logo->setPixmap(logo.scaled(50, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        m_logo->show();
    } else {
        m_logo->hide();
    }
    const QString name = m_controller->companyName();
    // The limit lies just under the 272 pixels left by a drawer of 304 less the header's two
    // margins of 16. It is a fixed number, so a change of HKLayout::drawerWidth must be carried
    // over here.
    m_company->setText(m_company->fontMetrics().elidedText(name, Qt::ElideRight, 270));
    m_user->setText(m_controller->userName());
    m_email->setText(m_controller->emailOrUserName());
}

// Goes by rights, not by what is on screen: entries of a collapsed group are listed, and a group's
// title is listed even when none of its entries is allowed.
QStringList HKNavigationDrawer::visibleEntries() const
{
    QStringList titles;
    for (QWidget* widget : findChildren<QWidget*>()) {
        // A sub entry without its right fails the second test but still carries the drawerEntry
        // property, so the last test has to rule out its class or the entry would be listed after
        // all.
        if (qobject_cast<HKDrawerItems*>(widget))
            titles << widget->objectName();
        else if (auto* sub = qobject_cast<HKDrawerSubItems*>(widget); sub && sub->allowed())
            titles << sub->objectName();
        else if (widget->property("drawerEntry").toBool() && !qobject_cast<HKDrawerSubItems*>(widget))
            titles << widget->objectName();
    }
    return titles;
}
