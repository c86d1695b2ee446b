/*
 * Loads, filters and sorts the product list, keeps it in step with database notifications, and
 * fills the details fields of one selected product. Reads run as coroutines and deliver into
 * observable fields. Two patterns guard late results: the list, category and batch reads go
 * through a LatestLoad each, while the details reads compare a selection number after every wait.
 * Listening starts in onInit or forDetails and ends in stopListening, which must mirror whichever
 * of the two was used. Deleting is static and does not touch the controller, so it can go on after
 * the details are closed.
 */
#include "view_product_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/inventory_app_database.h"
#include "app/database/models/category_db.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/product_db.h"
#include "app/database/models/product_schema_db.h"
#include "app/database/models/specification_db.h"
#include "app/modules/products/controllers/product_register_texts.h"
#include "app/domain/extensions.h"
#include "app/domain/unit_of_measures.h"
#include "app/connection/user_access.h"
#include "app/utils/utils.h"
#include "app/widgets/get_views.h"
#include "platform/state/registry.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QLocale>
#include <QDialog>
#include <QPushButton>

#include <algorithm>

namespace {

// The three public rights checks go through here, so they ask about the same module and differ
// only in the access level.
bool allowed(AccessLevel level)
{
    return PermissionsManager::checkModuleAccess(level, ModuleKey::product);
}

// The term must already be lower case, since only the value is lowered here: "Bolt M8" contains
// "bolt", but a term passed as "Bolt" would not be found. The filter lowers it once before its
// loop.
bool containsTerm(const QString& value, const QString& term)
{
    return value.toLower().contains(term);
}

// The stored figure in the unit the statistics name; as stored, without a unit name, when the
// unit is unknown (a negative index, or one this version does not know).
struct ShownIn {
    // A negative category means that no conversion is known; the call operator tests only this
    // field.
    int category = -1;
    int unit = -1;
    QString name;

    explicit ShownIn(const ProductStats& stats)
    {
        if (stats.baseUnit < 0 || stats.unit < 0)
            return;
        // The name is looked up first because that call may throw. The category and unit are set
        // only after it succeeds, so a failure leaves the category at -1 and figures are passed
        // through unconverted.
        try {
            name = UnitConverter().getUnitForCategory(stats.baseUnit, stats.unit).displayName;
            category = stats.baseUnit;
            unit = stats.unit;
        } catch (const std::exception&) {
            name.clear();
        }
    }
    // Without a known unit a stored 12.5 comes back as 12.5; otherwise it is converted from the
    // category's default unit to the chosen one.
    double operator()(double stored) const
    {
        return category < 0 ? stored : UnitConverter().convertFromDefaultUnit(category, unit, stored);
    }
};

} // namespace

// Every call builds a candidate before asking the registry. A candidate that is not kept has
// m_listening still false, so its destructor removes no listener.
std::shared_ptr<ViewProductController> ViewProductController::shared()
{
    return rx::Registry::instance().put(std::make_shared<ViewProductController>());
}

// Does by hand what onInit does for the register, but loads no list and follows only the database.
// The sync service is left out because its news only reloads the list.
std::shared_ptr<ViewProductController> ViewProductController::forDetails()
{
    auto own = std::make_shared<ViewProductController>();
    own->m_detailsOnly = true;
    InventoryAppDatabase::instance().addListener(own.get());
    own->m_listening = true;
    return own;
}

// Needed besides onClose for a details controller, which is not in the registry. When onClose has
// already run, the second call does nothing.
ViewProductController::~ViewProductController()
{
    stopListening();
}

void ViewProductController::onInit()
{
    isLoading.set(true);
    loadProducts();
    InventoryAppDatabase::instance().addListener(this);
    SyncService::instance().addListener(this);
    m_listening = true;
}

void ViewProductController::onClose()
{
    stopListening();
}

// May be called more than once: the flag lets only the first call after a start remove the
// listeners. The sync listener is skipped for a details controller because forDetails never added
// it.
void ViewProductController::stopListening()
{
    if (!m_listening)
        return;
    m_listening = false;
    InventoryAppDatabase::instance().removeListener(this);
    if (!m_detailsOnly)
        SyncService::instance().removeListener(this);
}

// The type is captured together with the read, so m_loadedType names the type these rows were read
// for even if registerType changes while the read runs. It is set before the rows are assigned, so
// code reacting to the new list already finds the matching type.
QCoro::Task<void> ViewProductController::loadProducts()
{
    isLoading.set(true);
    loadCategoryNames();
    const ProductType type = registerType();
    QCoro::Task<QList<product_info>> read = ProductDB::instance().getProductByType(type);
    return m_load.run(
        std::move(read),
        [this, type](QList<product_info> loaded) {
            m_loadedType = type;
            products.assign(std::move(loaded));
            isLoading.set(false);
        },
        rx::LogError{lcProducts, "The products cannot be read:"});
}

QCoro::Task<void> ViewProductController::loadCategoryNames()
{
    // A product whose category was deleted still names it.
    QCoro::Task<QList<category_info>> read = CategoryDB::instance().getAllCategories();
    return m_categoryLoad.run(
        std::move(read),
        [this](const QList<category_info>& categories) {
            // The map is built afresh and set as a whole, so an id missing from the new read also
            // leaves the map.
            QHash<QString, QString> names;
            for (const category_info& category : categories)
                names.insert(category.id, category.name);
            categoryNames.set(names);
        },
        rx::LogError{lcProducts, "The categories cannot be read:"});
}

QString ViewProductController::categoryCell(const product_info& product) const
{
    const auto found = categoryNames().constFind(product.categoryId.value_or(QString()));
    return found == categoryNames().cend() ? ProductRegisterTexts::noCategory : found.value();
}

// Keeps the order of the list and needs no controller state. For example, "m8" keeps a product
// named "Bolt M8" and one with the code "M80-1". The optional description is tested for a value
// before it is read.
QList<product_info> ViewProductController::filtered(const QList<product_info>& list, const QString& term)
{
    if (term.isEmpty())
        return list;
    const QString wanted = term.toLower();
    QList<product_info> kept;
    for (const product_info& product : list) {
        if (containsTerm(product.name, wanted) || containsTerm(product.code, wanted)
            || (product.description && containsTerm(*product.description, wanted)))
            kept.append(product);
    }
    return kept;
}

QList<product_info> ViewProductController::getFiltered() const
{
    return filtered(products.values(), searchTerm());
}

// Sorts the loaded rows in place, so the filter, which keeps list order, shows them sorted too.
void ViewProductController::sortProducts(int column, bool ascending)
{
    if (column != 1 && column != 2)
        return;
    const auto key = [column](const product_info& p) { return (column == 1 ? p.name : p.code).toLower(); };
    QList<product_info> list = products.values();
    // Descending order swaps the operands instead of negating the result: a negated "less" would
    // call equal keys ordered both ways, which breaks the sort's requirement. Being stable, the
    // sort leaves rows with equal keys in their former order. By code ascending, "b1" and "A2"
    // become "A2", "b1", since the keys are "a2" and "b1".
    std::stable_sort(list.begin(), list.end(), [&](const product_info& a, const product_info& b) {
        return ascending ? key(a) < key(b) : key(b) < key(a);
    });
    sortColumn.set(column);
    isSortAscending.set(ascending);
    products.assign(std::move(list));
}

// The type must be set first, because loadProducts reads it to decide what to load.
void ViewProductController::chooseRegisterType(ProductType type)
{
    registerType.set(type);
    loadProducts();
}

bool ViewProductController::canCreateProduct()
{
    // The owner passes every rights check; with nobody signed in the answer is no, not an error.
    return allowed(AccessLevel::create);
}
bool ViewProductController::canUpdateProduct()
{
    return allowed(AccessLevel::update);
}
bool ViewProductController::canDeleteProduct()
{
    return allowed(AccessLevel::delete_);
}

// Three filters come before any change: a running sync, the table, and for upserts the type of the
// carried object. An object that is not a product_info gives a null pointer and the notification
// is dropped.
void ViewProductController::onDBUpdate(ListenerTables table, const QString& id, ListenerEvents event,
                                       const std::any& object)
{
    if (SyncService::instance().isSyncing())
        return; // the reload at the run's end takes the changes in
    if (table == ListenerTables::category_info) {
        if (!m_detailsOnly)
            loadCategoryNames();
        return;
    }
    if (table != ListenerTables::product_info)
        return;
    if (event == ListenerEvents::upsert) {
        const auto* row = std::any_cast<product_info>(&object);
        if (!row)
            return;
        // Comes before the register's type test, because the product shown in the details may be
        // of another type than the list, and a details controller has no list at all.
        if (id == selectedProductId)
            refreshDetails(*row);
        if (m_detailsOnly || row->type != enumIndex(registerType()))
            return;
        // Taken as it is: not tested for `enabled`, not sorted into place.
        QList<product_info> list = products.values();
        const auto found = std::find_if(list.begin(), list.end(), [&](const product_info& p) { return p.id == id; });
        if (found != list.end())
            *found = *row;
        else
            list.append(*row);
        products.assign(std::move(list));
    } else if (event == ListenerEvents::delete_ && !m_detailsOnly) {
        // Assigns only when a row was really removed, so a delete of a product of the other type
        // does not notify the list's listeners.
        QList<product_info> list = products.values();
        if (list.removeIf([&](const product_info& p) { return p.id == id; }) > 0)
            products.assign(std::move(list));
    }
}

void ViewProductController::onSyncServiceUpdate(SyncServiceStatus status)
{
    if (status == SyncServiceStatus::stopped)
        loadProducts();
}

// Walks the company's stages rather than the statistics, which gives the order: with stages A, B,
// C and statistics for C and A, the result is A, C. Each line converts count and used with the
// same unit.
QList<StageStockItem> ViewProductController::stageStockOf(const QList<StageEntry>& stages,
                                                          const ProductStagesStats& stats)
{
    QList<StageStockItem> items;
    for (const StageEntry& stage : stages) {
        const auto found = stats.stats.constFind(stage.stage);
        if (found == stats.stats.cend())
            continue;
        const ShownIn shown(found.value());
        items.append({stage.stage, shown(found->count), shown(found->used), shown.name, found->pkgMultiplier});
    }
    return items;
}

// Changes the register's type without loading its products here, so until loadProducts runs,
// loadedType may differ from registerType.
QCoro::Task<void> ViewProductController::onProductSelected(product_info product)
{
    registerType.set(enumFromIndex<ProductType>(product.type));
    return refreshDetails(std::move(product));
}

// Takes the product by value because the coroutine still needs it after its waits, when a caller's
// object may be gone. Everything before the first wait runs during the call itself.
QCoro::Task<void> ViewProductController::refreshDetails(product_info product)
{
    productName.set(product.name);
    productDescription.set(product.description.value_or(QString()));
    productCode.set(product.code);
    packageQty.set(QString::number(product.pkgMultiplier));
    createdDate.set(
        QLocale(QLocale::English, QLocale::UnitedStates).toString(product.productDate, QStringLiteral("dd-MMM-yyyy")));
    selectedProductId = product.id;

    // Each call takes the next number, so selecting A and then B gives 1 and 2; when A's read
    // resumes it finds 2 instead of 1 and stops. The weak pointer lets the controller be destroyed
    // while a read is under way.
    const quint64 selection = ++m_selection;
    const std::weak_ptr<ViewProductController> weak = weak_from_this();
    // The controller, while this selection is still the newest.
    const auto current = [weak, selection]() -> std::shared_ptr<ViewProductController> {
        auto alive = weak.lock();
        return alive && alive->m_selection == selection ? alive : nullptr;
    };
    const bool sale = product.type == enumIndex(ProductType::sales);
    try {
        std::optional<category_info> category;
        if (product.categoryId) {
            QCoro::Task<std::optional<category_info>> read =
                CategoryDB::instance().getCategoriesById(*product.categoryId);
            category = co_await std::move(read);
        }
        // Also runs for a product without a category, which clears the name left by the product
        // shown before.
        if (auto self = current())
            self->categoryName.set(category ? category->name : QString());
        else
            co_return;

        // Started without waiting for it, so the stock and specifications do not wait for one read
        // per component. It gets the same selection number and logs its own failure.
        if (auto self = current())
            rx::runLogged(self->fillBillOfMaterial(product.id, selection),
                          rx::LogError{lcProducts, "The bill of material cannot be read:"});

        const InventoryStages inventoryStages;
        QCoro::Task<QList<StageEntry>> readStages =
            sale ? inventoryStages.getCompanySaleStages() : inventoryStages.getCompanyPurchaseStages();
        const QList<StageEntry> stages = co_await std::move(readStages);
        // No check is needed between the two reads, as both use only local values; the controller
        // is looked up again just before the result is stored.
        QCoro::Task<ProductStagesStats> readStats = InventoryDB::instance().getProductStats(product.id);
        const ProductStagesStats stats = co_await std::move(readStats);
        if (auto self = current())
            self->stageStock.assign(stageStockOf(stages, stats));
        else
            co_return;

        QCoro::Task<QList<specification_info>> readSpecs =
            SpecificationDB::instance().getProductSpecifications(product.id);
        QList<specification_info> specifications = co_await std::move(readSpecs);
        if (auto self = current())
            self->productSpecifications.assign(std::move(specifications));
    } catch (const std::exception& error) {
        qCWarning(lcProducts).noquote() << "The product's details cannot be read:" << error.what();
    }
}

// Replaces the lines for one selection, which the caller has already numbered. Lines are read one
// after another, so they appear gradually and in the order of the schema rows.
QCoro::Task<void> ViewProductController::fillBillOfMaterial(QString productId, quint64 selection)
{
    const std::weak_ptr<ViewProductController> weak = weak_from_this();
    QCoro::Task<QList<product_schema_info>> readLines = ProductSchemaDB::instance().watchProductSchema(productId);
    const QList<product_schema_info> lines = co_await std::move(readLines);
    // The old lines are cleared only after this test; otherwise a late read would empty the lines
    // of a newer selection.
    if (auto self = weak.lock(); !self || self->m_selection != selection)
        co_return;
    weak.lock()->bomItems.clear();
    for (const product_schema_info& line : lines) {
        QCoro::Task<std::optional<product_info>> readComponent =
            ProductDB::instance().getProductsById(line.purchaseProduct);
        const std::optional<product_info> component = co_await std::move(readComponent);
        // Tested again after each component's read, since the selection can change between any two
        // lines and an outdated line must not join the newer list.
        auto self = weak.lock();
        if (!self || self->m_selection != selection)
            co_return;
        if (!component)
            continue; // a line whose component is gone is left out
        auto item = std::make_shared<PurchaseProducts>();
        item->id = line.id;
        item->productId = component->id;
        item->name = component->name;
        item->code = component->code;
        item->quantity.text.set(DoubleExtension::toShortestString(line.quantity));
        try {
            item->unitName = UnitConverter().getUnitName(component->baseUnit, line.unit);
        } catch (const std::exception&) {
            // A unit this version does not know: shown without a name.
        }
        item->baseUnit = component->baseUnit;
        item->unit.set(line.unit);
        self->bomItems.append(item);
    }
}

// Needs selectedProductId, so a product must have been selected before. The old batches are
// cleared first, so they are not shown while the new read runs.
QCoro::Task<void> ViewProductController::onViewInventory()
{
    inventoryHistory.clear();
    QCoro::Task<QList<InventoryHistoryItem>> read = InventoryDB::instance().getInventoryHistory(selectedProductId);
    return m_historyLoad.run(
        std::move(read), [this](QList<InventoryHistoryItem> rows) { inventoryHistory.assign(std::move(rows)); },
        rx::LogError{lcProducts, "The product's batches cannot be read:"});
}

// The product and the callback are copied into the answer handler, because the answer comes after
// this method may have returned.
void ViewProductController::onClickDeleteProduct(product_info product, std::function<void()> closeDetails)
{
    GetViews::confirmationDialog(
        ProductRegisterTexts::deleteTitle, ProductRegisterTexts::deleteQuestion, [product, closeDetails](bool yes) {
            if (!yes)
                return;
            // The lambda captures nothing and takes its data as parameters. Parameters are copied
            // into the coroutine's frame and survive its waits, whereas captures would vanish with
            // the temporary lambda at the end of the statement.
            [](product_info chosen, std::function<void()> close) -> QCoro::Task<void> {
                // Starts as true, so the delete is reached only after the check has really
                // answered no.
                bool inUse = true;
                try {
                    QCoro::Task<bool> check = isInUse(chosen.id);
                    inUse = co_await std::move(check);
                } catch (const std::exception& error) {
                    qCWarning(lcProducts).noquote() << "Whether the product is in use cannot be read:" << error.what();
                    GetViews::showSnackBar(ProductRegisterTexts::deleteFailed);
                    co_return;
                }
                if (inUse) {
                    QPushButton* ok = GetViews::dialogButton(QStringLiteral("OK"), false);
                    QDialog* alert = GetViews::messageDialog(ProductRegisterTexts::inUse, QString(), {ok});
                    QObject::connect(ok, &QPushButton::clicked, alert, &QDialog::accept);
                    alert->open();
                    co_return;
                }
                // The callback may be empty, for a caller without open details. After it runs only
                // the local copy of the product is used, so the details' controller may be gone.
                if (close)
                    close();
                deleteProductAndImages(chosen);
            }(product, closeDetails);
        });
}

QCoro::Task<bool> ViewProductController::isInUse(QString productId)
{
    return ProductDB::instance().isProductInUsed(std::move(productId));
}

// Does not check whether the product is in use; the caller has to ask isInUse first. A failed
// transaction returns before the push, so nothing is sent for it.
QCoro::Task<void> ViewProductController::deleteProductAndImages(product_info product)
{
    try {
        QCoro::Task<void> remove = ProductDB::instance().deleteProductTransaction(product.id);
        co_await std::move(remove);
    } catch (const std::exception& error) {
        qCWarning(lcProducts).noquote() << "The product was not deleted:" << error.what();
        GetViews::showSnackBar(ProductRegisterTexts::deleteFailed);
        co_return;
    }
    // Not awaited; a row whose upload fails keeps its state for the next push.
    rx::runLogged(SyncService::instance().syncProduct(), rx::LogError{lcProducts, "The product push failed:"});
}
