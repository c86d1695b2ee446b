/*
 * Runs one opening of the product editor, from filling its fields to writing the result. onInit
 * starts loadProduct, which sets the product's own fields and then launches the bill of material,
 * categories, specifications and copy as separate tasks, so their results may arrive interleaved.
 * Reads that depend on the product type compare it again after waiting and drop an outdated
 * answer. Saving goes through onClickSaveProducts, which checks the input and asks the user, and
 * then saveProduct, which compares the rows on screen with the stored ones and hands the
 * differences to one transaction. The controller must be owned by a shared_ptr, because the
 * coroutines hold one to stay alive while suspended.
 */
#include "add_product_controller.h"

#include "app/connection/sync_service.h"
#include "app/database/models/category_db.h"
#include "app/database/models/image_db.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/product_db.h"
#include "app/database/models/product_schema_db.h"
#include "app/database/models/specification_db.h"
#include "app/domain/unit_of_measures.h"
#include "app/connection/user_access.h"
#include "app/utils/utils.h"
#include "platform/navigation/navigator.h"
#include "platform/state/bound_task.h"
#include "platform/sql/sql_error.h"
#include "platform/sql/store_problem.h"
#include "app/domain/log_categories.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace {

// Each product type has its own list of default specification names; any value other than sales
// reads the purchase list.
Preferences defaultSpecsKey(ProductType type)
{
    return type == ProductType::sales ? Preferences::saleDefualtProudctSpecs : Preferences::purchaseDefualtProductSpecs;
}

// Turns a failed save into text for the user, from the most specific reason to the least: a
// recognised store problem, then a duplicate code, then the raw error text.
QString saveFailureReason(const std::exception& error)
{
    if (const std::optional<QString> store = sql::storeProblem(error))
        return *store;
    const QString text = QString::fromUtf8(error.what());
    // Both words must occur, so a uniqueness failure on some other column keeps its raw text.
    // "UNIQUE" matches in any letter case, "code" only in lower case: "UNIQUE constraint failed:
    // x.code" passes.
    if (text.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive) && text.contains(QLatin1String("code")))
        return QStringLiteral("Product code already exists");
    return text;
}

} // namespace

// Only stores the arguments. Loading can't start here, since shared_from_this needs a shared_ptr
// that already owns the object.
AddProductController::AddProductController(std::optional<QString> copyOf, std::optional<QString> editedId,
                                           std::optional<ProductType> openedAs)
    : productId(std::move(editedId)), type(openedAs), copyProductId(std::move(copyOf))
{
    // A new product starts with one piece to a package, the lowest value pkgRule names, so an
    // untouched field is a usable one. Loading an edited or copied product replaces it.
    pkgQty.text.set(QStringLiteral("1"));
}

// Returns while the loads may still be running; a failure in them ends up in the log, not with the
// caller.
void AddProductController::onInit()
{
    rx::runLogged(loadProduct(productId, type), rx::LogError{lcProducts, "The product editor cannot load:"});
}

// Awaits the product itself first, because the type it sets decides which specifications and bill
// of material are read afterwards. An id that finds no product leaves the fields at their
// defaults.
QCoro::Task<void> AddProductController::loadProduct(std::optional<QString> editedId,
                                                    std::optional<ProductType> openedAs)
{
    // Keeps the controller alive across the waits below, even if the editor is closed in the
    // meantime.
    const auto keep = shared_from_this();
    if (!editedId) {
        if (openedAs)
            selectedType.set(*openedAs);
        const ProductType proposedFor = selectedType();
        const QString proposal = co_await ProductDB::instance().genrateProductCode(proposedFor);
        // The code was proposed for the type held before the wait. If the type has changed since,
        // the proposal doesn't belong to it and is dropped.
        if (selectedType() == proposedFor)
            code.text.set(proposal);
    } else {
        const std::optional<product_info> product = co_await ProductDB::instance().getProductsById(*editedId);
        if (product) {
            name.text.set(product->name);
            description.text.set(product->description.value_or(QString()));
            pkgQty.text.set(QString::number(product->pkgMultiplier));
            selectedBaseUnit.set(product->baseUnit);
            selectedType.set(enumFromIndex<ProductType>(product->type));
            // Remembered for saveProduct, which must know whether the stored row is still marked
            // as create.
            loadedAction = enumFromIndex<ActionTypes>(product->action);
            m_loadedDate = product->productDate;
            code.text.set(product->code);
            isEnabled.set(product->enabled);
            if (product->categoryId) {
                const auto category = co_await CategoryDB::instance().getCategoriesById(*product->categoryId);
                if (category)
                    onSelectCategory(*category);
            }
        }
        rx::runLogged(loadProductImage(*editedId), rx::LogError{lcProducts, "The product's images cannot be read:"});
        const bool used = co_await ProductDB::instance().isProductInUsed(*editedId);
        // A product already in use gets its bill of material locked: adding and removing rows is
        // refused, and the save passes no line changes at all.
        canEditBom.set(!used);
    }
    if (selectedType() == ProductType::sales)
        rx::runLogged(populateBillOfmaterial(), rx::LogError{lcProducts, "The bill of material cannot be read:"});
    rx::runLogged(populateCategories(), rx::LogError{lcProducts, "The categories cannot be read:"});
    rx::runLogged(populateProductSpec(), rx::LogError{lcProducts, "The specifications cannot be read:"});
    // Attached only now, after the stored type has been set. Earlier, that set would have run
    // onTypeChanged and replaced the loaded code and category.
    selectedType.listen(&m_context, [this] { onTypeChanged(); });
    m_reactsToType = true;
    // Comes after the listener is attached, so copying a product of another type also switches the
    // default specifications and proposes a code for that type.
    rx::runLogged(loadCopyProduct(), rx::LogError{lcProducts, "The product to copy cannot be read:"});
}

// Resets what depends on the product type: specification rows, category, proposed code and bill of
// material. Name, description, base unit and images stay.
void AddProductController::onTypeChanged()
{
    // clearProducts lowers this flag while it resets the type, so that a finished save doesn't
    // start new reads.
    if (!m_reactsToType)
        return;
    // The rows must go before the reload, because populateProductSpec adds to whatever rows it
    // finds.
    specEntries.clear();
    rx::runLogged(populateProductSpec(), rx::LogError{lcProducts, "The specifications cannot be read:"});
    categoryText.set(QString());
    selectedCategory.set(std::nullopt);
    const ProductType now = selectedType();
    // The controller and type are parameters, not captures: parameters are copied into the
    // coroutine's frame, while captures would die with the lambda object at the end of this
    // statement.
    rx::runLogged(
        [](std::shared_ptr<AddProductController> self, ProductType proposedFor) -> QCoro::Task<void> {
            const QString proposal = co_await ProductDB::instance().genrateProductCode(proposedFor);
            if (self->selectedType() == proposedFor)
                self->code.text.set(proposal);
        }(shared_from_this(), now),
        rx::LogError{lcProducts, "The product code cannot be proposed:"});
    // Clearing the rows here doesn't put their components in m_removedComponents, so switching
    // away from sales and back loads the stored lines again.
    if (now == ProductType::sales)
        rx::runLogged(populateBillOfmaterial(), rx::LogError{lcProducts, "The bill of material cannot be read:"});
    else
        bomRows.clear();
}

// Works in two steps: default names for the type become rows without values, then the product's
// stored specifications are laid over them by name.
QCoro::Task<void> AddProductController::populateProductSpec()
{
    const auto keep = shared_from_this();
    const ProductType readFor = selectedType();
    const std::optional<QString> stored = co_await PreferenceDB::instance().getString(defaultSpecsKey(readFor));
    // A type switched meanwhile has started its own read.
    if (selectedType() != readFor)
        co_return;
    // Read after the wait, so rows added while the preference was being fetched are kept.
    QList<std::shared_ptr<SpecsDispay>> rows = specEntries.values();
    if (stored) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
        // Text that can't be parsed gives a null document, which lands here too. It is logged, and
        // the stored specifications are still loaded.
        if (!document.isArray()) {
            qCWarning(lcProducts).noquote() << "The default specification names are no JSON array:" << *stored;
        } else {
            // Elements that aren't strings are turned into text: ["Color", 5] gives the rows
            // "Color" and "5".
            for (const QJsonValue& element : document.array())
                rows.append(std::make_shared<SpecsDispay>(Utils::generateRandomString(),
                                                          element.isString() ? element.toString()
                                                                             : element.toVariant().toString()));
        }
    }
    // Published before the second read, because mergeSpecifications starts from the rows in
    // specEntries.
    specEntries.assign(rows);
    const QList<specification_info> saved = co_await SpecificationDB::instance().watchSpecifications(productId);
    if (selectedType() != readFor)
        co_return;
    mergeSpecifications(saved, true);
}

// Each stored specification fills the first row of its name not yet taken in this call, or gets a
// row of its own. With rows Color and Size and stored Color=Red and Color=Blue, Red fills the
// Color row and Blue is appended as a second Color row.
void AddProductController::mergeSpecifications(const QList<specification_info>& stored, bool keepStoredIds)
{
    QList<std::shared_ptr<SpecsDispay>> rows = specEntries.values();
    QSet<SpecsDispay*> matched;
    for (const specification_info& specification : stored) {
        std::shared_ptr<SpecsDispay> row;
        for (const auto& candidate : std::as_const(rows)) {
            if (candidate->name == specification.field && !matched.contains(candidate.get())) {
                row = candidate;
                break;
            }
        }
        if (row) {
            row->value.set(specification.value);
            // With the stored id the save recognises the row and keeps it off the deletion list. A
            // copy keeps the row's own id, so saving it can't touch the source product's
            // specifications.
            if (keepStoredIds)
                row->id = specification.id;
        } else {
            row = std::make_shared<SpecsDispay>(keepStoredIds ? specification.id : Utils::generateRandomString(),
                                                specification.field, specification.value);
            rows.append(row);
        }
        matched.insert(row.get());
    }
    specEntries.assign(rows);
}

QCoro::Task<void> AddProductController::populateCategories()
{
    const auto keep = shared_from_this();
    auto stored = co_await CategoryDB::instance().getCategories();
    categories.assign(std::move(stored));
}

// Fills the components to choose from, then adds a row for each stored line. Rows load in separate
// tasks, so they may appear in another order than the lines.
QCoro::Task<void> AddProductController::populateBillOfmaterial()
{
    const auto keep = shared_from_this();
    auto purchases = co_await ProductDB::instance().getProductPurchases();
    bomCandidates.assign(std::move(purchases));
    const QList<product_schema_info> lines =
        co_await ProductSchemaDB::instance().watchProductSchema(productId.value_or(QString()));
    for (const product_schema_info& line : lines) {
        // Skips components already listed or taken out by the user, so running this again after a
        // type switch neither doubles a row nor brings a removed one back.
        if (!bomRowFor(line.purchaseProduct) && !m_removedComponents.contains(line.purchaseProduct))
            rx::runLogged(appendBomRow(line, line.id), rx::LogError{lcProducts, "A component cannot be read:"});
    }
}

// The caller picks the row id: the stored line's own id for an edit, a fresh one for a copy. The
// checks on the component are repeated after the wait because the list may have changed during it.
// A component that can't be found gets no row.
QCoro::Task<void> AddProductController::appendBomRow(product_schema_info line, QString rowId)
{
    const auto keep = shared_from_this();
    const std::optional<product_info> component = co_await ProductDB::instance().getProductsById(line.purchaseProduct);
    // Two loads may race for one line: the first to arrive adds it.
    if (!component || bomRowFor(line.purchaseProduct) || m_removedComponents.contains(line.purchaseProduct))
        co_return;
    auto row = std::make_shared<PurchaseProducts>();
    row->id = rowId;
    row->productId = line.purchaseProduct;
    row->name = component->name;
    row->code = component->code;
    row->baseUnit = component->baseUnit;
    row->quantity.text.set(quantityText(line.quantity));
    try {
        row->unitName = UnitConverter().getUnitName(component->baseUnit, line.unit);
    } catch (const std::exception&) {
        // A unit this version does not know: the name stays empty, the index is kept.
    }
    row->unit.set(line.unit);
    bomRows.append(row);
}

// Replaces the whole image list with the stored images that have data. Each item carries its
// stored id, by which deleteImage and the save tell it from a newly picked one.
QCoro::Task<void> AddProductController::loadProductImage(QString ownerId)
{
    const auto keep = shared_from_this();
    const QList<image_info> stored = co_await ImageDB::instance().getImagesByProductId(ownerId);
    QList<std::shared_ptr<SelectedImageItem>> items;
    for (const image_info& image : stored) {
        if (!image.imageBlob || image.imageBlob->isEmpty())
            continue;
        auto item = std::make_shared<SelectedImageItem>();
        item->image = *image.imageBlob;
        item->id = image.id;
        items.append(item);
    }
    selectedImages.assign(items);
}

// Prefills a new product from another. The code isn't copied, and images, specifications and
// component lines get ids of their own, so the save creates separate rows and leaves the source
// alone.
QCoro::Task<void> AddProductController::loadCopyProduct()
{
    if (!copyProductId)
        co_return;
    const auto keep = shared_from_this();
    const std::optional<product_info> source = co_await ProductDB::instance().getProductsById(*copyProductId);
    if (!source)
        co_return;
    selectedBaseUnit.set(source->baseUnit);
    name.text.set(source->name);
    description.text.set(source->description.value_or(QString()));
    pkgQty.text.set(QString::number(source->pkgMultiplier));
    // Set before the category and specifications, because a change of type runs onTypeChanged,
    // which clears both.
    selectedType.set(enumFromIndex<ProductType>(source->type));
    if (source->categoryId) {
        const auto category = co_await CategoryDB::instance().getCategoriesById(*source->categoryId);
        if (category)
            onSelectCategory(*category);
    }
    const QList<image_info> images = co_await ImageDB::instance().getImagesByProductId(source->id);
    QList<std::shared_ptr<SelectedImageItem>> items = selectedImages.values();
    for (const image_info& image : images) {
        if (!image.imageBlob || image.imageBlob->isEmpty())
            continue;
        auto item = std::make_shared<SelectedImageItem>();
        item->image = *image.imageBlob;
        // Marked as new so that the save inserts the picture under a fresh id for this product.
        item->isNew = true;
        items.append(item);
    }
    selectedImages.assign(items);
    const auto copied = co_await SpecificationDB::instance().watchSpecifications(source->id);
    mergeSpecifications(copied, false);
    const QList<product_schema_info> lines = co_await ProductSchemaDB::instance().watchProductSchema(source->id);
    for (const product_schema_info& line : lines) {
        if (!bomRowFor(line.purchaseProduct))
            rx::runLogged(appendBomRow(line, Utils::generateRandomString()),
                          rx::LogError{lcProducts, "A component cannot be read:"});
    }
}

// Looks up by the component's product id, not the row id, since a component is listed at most
// once. Gives null when it isn't listed.
std::shared_ptr<PurchaseProducts> AddProductController::bomRowFor(const QString& componentId) const
{
    for (const auto& row : bomRows.values()) {
        if (row->productId == componentId)
            return row;
    }
    return nullptr;
}

// Sets the shown text and the selection together. The save takes the category from
// selectedCategory alone; the text is only for display.
void AddProductController::onSelectCategory(const category_info& category)
{
    categoryText.set(category.name);
    selectedCategory.set(category);
}

// Works as a toggle: choosing a component that is already listed takes it out, choosing another
// adds it. Quantity and unit aren't set here, and the Save press is refused until both are given.
void AddProductController::onBomProductSelect(const std::optional<product_info>& product)
{
    if (!product)
        return;
    if (!canEditBom()) {
        showMessage(bomLockedMessage);
        return;
    }
    if (bomRowFor(product->id)) {
        removeBomRow(bomRowFor(product->id)->id);
        return;
    }
    m_removedComponents.remove(product->id);
    auto row = std::make_shared<PurchaseProducts>();
    // A component removed and chosen again gets a new id. Its old stored line is then deleted and
    // the new one inserted in the same transaction.
    row->id = Utils::generateRandomString();
    row->productId = product->id;
    row->name = product->name;
    row->code = product->code;
    row->baseUnit = product->baseUnit;
    bomRows.append(row);
}

void AddProductController::removeBomRow(const QString& rowId)
{
    if (!canEditBom()) {
        showMessage(bomLockedMessage);
        return;
    }
    QList<std::shared_ptr<PurchaseProducts>> rows = bomRows.values();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i)->id == rowId) {
            // Nothing is deleted from the store yet. The save deletes the stored line because no
            // row carries its id any more.
            m_removedComponents.insert(rows.at(i)->productId);
            rows.removeAt(i);
            bomRows.assign(rows);
            return;
        }
    }
}

// The row stays in the list, merely out of sight. An id that matches no row changes nothing.
void AddProductController::hideSpec(const QString& rowId)
{
    for (const auto& row : specEntries.values()) {
        if (row->id == rowId) {
            row->visible.set(false);
            row->value.set(QString());
            return;
        }
    }
}

// The new row has no value, and the save skips it until one is typed. A name that is already
// listed is accepted and gives a second row.
bool AddProductController::addSpec()
{
    if (!specName.validate())
        return false;
    specEntries.append(std::make_shared<SpecsDispay>(Utils::generateRandomString(), specName.text()));
    specName.text.set(QString());
    return true;
}

// Images marked for deletion free their place: with 4 stored images and 1 marked, the count is 3
// and another may be picked.
int AddProductController::visibleImageCount() const
{
    int count = 0;
    for (const auto& item : selectedImages.values())
        count += item->markedForDeletion() ? 0 : 1;
    return count;
}

QCoro::Task<void> AddProductController::pickImage(ImageChooser chooser)
{
    // Checked before the chooser opens, so the user isn't asked for a file that would then be
    // refused. A chooser that was never set counts as a cancelled choice.
    if (visibleImageCount() >= maxProductImages) {
        showMessage(QStringLiteral("Image selection limit is full"));
        co_return;
    }
    const std::optional<QString> path = chooser ? chooser() : std::nullopt;
    if (!path)
        co_return;
    co_await addImageFile(*path);
}

QCoro::Task<void> AddProductController::addImageFile(QString path)
{
    const auto keep = shared_from_this();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(QStringLiteral("Error processing image: ") + file.errorString());
        co_return;
    }
    const QByteArray raw = file.readAll();
    QByteArray compressed;
    try {
        compressed = co_await Utils::compressAndResizeImage(raw);
    } catch (const std::exception& error) {
        showMessage(QStringLiteral("Error processing image: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    // The limit again: another pick may have landed while this one was compressed.
    if (visibleImageCount() >= maxProductImages) {
        showMessage(QStringLiteral("Image selection limit is full"));
        co_return;
    }
    auto item = std::make_shared<SelectedImageItem>();
    item->image = compressed;
    item->isNew = true;
    selectedImages.append(item);
}

// An image without a stored id simply leaves the list. A stored one only has its mark flipped, so
// a second call restores it; the deletion itself happens in the save.
void AddProductController::deleteImage(const std::shared_ptr<SelectedImageItem>& item)
{
    QList<std::shared_ptr<SelectedImageItem>> items = selectedImages.values();
    if (!item->id)
        items.removeOne(item);
    else
        item->markedForDeletion.set(!item->markedForDeletion());
    selectedImages.assign(items);
}

// No value means the text is accepted; the other validators here answer the same way.
std::optional<QString> AddProductController::nameValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter a product name");
    return std::nullopt;
}

std::optional<QString> AddProductController::productCodeValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter a product code");
    return std::nullopt;
}

// Static, so that saveProduct can run the check on the text directly, even while the field is
// hidden.
std::optional<QString> AddProductController::pkgValidation(const QString& text)
{
    return rx::numberValidator(pkgRule, QStringLiteral("Please enter a package qty"))(text);
}

std::optional<QString> AddProductController::specificationNameValidation(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Please enter a product specification name");
    return std::nullopt;
}

// Only a missing choice is refused; 0 is a valid unit index.
std::optional<QString> AddProductController::baseUnitValidation(std::optional<int> unit)
{
    if (!unit)
        return QStringLiteral("Please select a base unit");
    return std::nullopt;
}

// Goes by the id fixed at construction, not by the one passed to the save.
bool AddProductController::maySave() const
{
    return PermissionsManager::checkModuleAccess(productId ? AccessLevel::update : AccessLevel::create,
                                                 ModuleKey::product);
}

// Runs the checks from the fields to the rows to the permission and stops at the first group that
// fails. The save itself starts only after the user confirms.
void AddProductController::onClickSaveProducts(std::optional<QString> editedId)
{
    // Set before the form check, which may return, so a missing unit is shown along with the
    // errors of the text fields.
    baseUnitError.set(baseUnitValidation(selectedBaseUnit()));
    if (!rx::validateForm({&code, &name}) || baseUnitError())
        return;
    const bool isSale = selectedType() == ProductType::sales;
    if (isSale && !pkgQty.validate())
        return;
    if (isSale && !bomRows.isEmpty()) {
        bool valid = true;
        bool given = true;
        for (const auto& row : bomRows.values()) {
            // The call stands left of && so that each row is checked and can show its error. The
            // other way round, the first bad row would keep the later ones from being checked.
            valid = row->validate() && valid;
            given = given && !row->quantity.text().trimmed().isEmpty() && row->unit().has_value();
        }
        if (!given)
            return;
        // A quantity that is no number at all (a lone decimal point) names its component; one
        // out of range keeps the field's own message.
        for (const auto& row : bomRows.values()) {
            bool isNumber = false;
            row->quantity.text().trimmed().toDouble(&isNumber);
            if (!isNumber) {
                showMessage(QStringLiteral("Please enter valid quantity for ") + row->name);
                return;
            }
        }
        if (!valid)
            return;
    }
    if (!maySave()) {
        showMessage(QStringLiteral("You don't have permission to save this product"));
        return;
    }
    const QString question = editedId ? QStringLiteral("Do you want to update this Product?")
                                      : QStringLiteral("Do you want to save this Product?");
    // The question may outlast the editor. A weak pointer doesn't keep the editor alive for it,
    // and an answer that comes after the editor has gone is ignored.
    const std::weak_ptr<AddProductController> weak = weak_from_this();
    nav::Navigator::instance().prompts().confirm(QStringLiteral("Product"), question, [weak, editedId](bool yes) {
        if (const auto self = weak.lock(); self && yes)
            rx::runLogged(
                [](std::shared_ptr<AddProductController> editor, std::optional<QString> id) -> QCoro::Task<void> {
                    co_await editor->saveProduct(id);
                }(self, editedId),
                rx::LogError{lcProducts, "The product cannot be saved:"});
    });
}

QCoro::Task<bool> AddProductController::hasReachedUnsyncedLimit()
{
    const QList<product_info> waiting = co_await ProductDB::instance().getUnSyncedProducts();
    // The limit itself still passes: with 25 rows waiting the save goes on, with 26 it stops. This
    // holds for edits as well as new products.
    co_return waiting.size() > maxUnsyncedProducts;
}

// 2 becomes "2.0" and 2.5 stays "2.5". Text in exponent form, such as "1e+20", is left alone,
// since ".0" after the exponent would make it unreadable as a number.
QString AddProductController::quantityText(double quantity)
{
    QString text = QString::number(quantity, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Collects and compares everything first, then writes once. Each false return comes before the
// write or from its failure, and the form keeps its contents so the user can correct it and try
// again.
QCoro::Task<bool> AddProductController::saveProduct(std::optional<QString> editedId)
{
    const auto keep = shared_from_this();
    // A call made while another save runs gives false at once. There is no wait between this test
    // and setting the flag, so two saves can't both get past it.
    if (isSaving())
        co_return false;
    isSaving.set(true);
    // Lowers the flag on every way out, exceptions included. It is declared after keep and so
    // destroyed before it, while the controller is certain to exist.
    struct Done {
        AddProductController* c;
        ~Done() { c->isSaving.set(false); }
    } done{this};

    // The hidden package field of a purchase product may hold anything typed while it was a sale.
    if (const auto problem = pkgValidation(pkgQty.text())) {
        showMessage(*problem);
        co_return false;
    }
    // Settled before the rows are built, because lines, specifications and images all carry the
    // product's id.
    const QString id = editedId.value_or(Utils::generateRandomString());
    const bool isSale = selectedType() == ProductType::sales;
    product_info product;
    product.id = id;
    product.name = name.text().trimmed();
    product.code = code.text().trimmed();
    product.description = description.text().trimmed();
    product.enabled = isEnabled();
    product.type = enumIndex(selectedType());
    // The text passed pkgValidation above, and the upper bound of 1000000 fits an int.
    product.pkgMultiplier = int(pkgRule.read(pkgQty.text()).value_or(1));
    product.baseUnit = selectedBaseUnit().value_or(0);
    // A stored product still marked create keeps that mark through an edit; other edited products
    // become update.
    product.action =
        enumIndex(!editedId || loadedAction == ActionTypes::create ? ActionTypes::create : ActionTypes::update);
    product.productDate = editedId && m_loadedDate ? *m_loadedDate : QDateTime::currentDateTime();
    product.categoryId = selectedCategory() ? std::optional<QString>(selectedCategory()->id) : std::nullopt;

    // Applies the same rule to lines and specifications: a row that isn't stored, or is stored as
    // create, is create; any other stored row is update.
    const auto stateFor = [](const auto& stored, const QString& rowId) {
        const auto found = stored.find(rowId);
        return found == stored.end() || found->action == enumIndex(ActionTypes::create) ? ActionTypes::create
                                                                                        : ActionTypes::update;
    };

    QList<product_schema_info> lines;
    QStringList removedLineIds;
    // For a purchase product or a locked bill of material both lists stay empty, so the
    // transaction gets no line to write or delete.
    if (canEditBom() && isSale) {
        QHash<QString, product_schema_info> stored;
        if (editedId) {
            for (const product_schema_info& line : co_await ProductSchemaDB::instance().watchProductSchema(*editedId)) {
                stored.insert(line.id, line);
                // Each stored line starts on the deletion list and comes off when a row still
                // carries its id. With A, B and C stored, and rows A (quantity 2), B (quantity 0)
                // and a new D, the save writes A and D and deletes B and C.
                removedLineIds.append(line.id);
            }
        }
        for (const auto& row : bomRows.values()) {
            // Checked again here: a line whose field went wrong after the check is never dropped.
            const std::optional<double> quantity = PurchaseProducts::quantityRule.read(row->quantity.text());
            if (!quantity) {
                row->quantity.validate();
                showMessage(PurchaseProducts::quantityRule.message);
                co_return false;
            }
            if (*quantity == 0.0)
                continue; // the stored line, if any, stays on the deletion list
            removedLineIds.removeAll(row->id);
            lines.append(product_schema_info{row->id, *quantity, row->unit().value_or(0),
                                             enumIndex(stateFor(stored, row->id)), id, row->productId});
        }
    }

    QList<specification_info> specifications;
    QStringList removedSpecificationIds;
    QHash<QString, specification_info> storedSpecifications;
    if (editedId) {
        for (const specification_info& specification :
             co_await SpecificationDB::instance().watchSpecifications(*editedId)) {
            storedSpecifications.insert(specification.id, specification);
            removedSpecificationIds.append(specification.id);
        }
    }
    for (const auto& row : specEntries.values()) {
        // An empty value means no specification: the row isn't written, and its stored id, if it
        // has one, stays on the deletion list.
        if (row->value().isEmpty())
            continue;
        removedSpecificationIds.removeAll(row->id);
        specifications.append(specification_info{row->id, row->name, row->value(),
                                                 enumIndex(stateFor(storedSpecifications, row->id)), id});
    }

    QList<image_info> images;
    QStringList removedImageIds;
    // New images are inserted and marked ones deleted. A stored image without a mark goes in
    // neither list and remains as it is.
    for (const auto& item : selectedImages.values()) {
        if (item->isNew)
            images.append(image_info{Utils::generateRandomString(), item->image, std::nullopt,
                                     enumIndex(ActionTypes::create), id});
        else if (item->id && item->markedForDeletion())
            removedImageIds.append(*item->id);
    }

    if (co_await hasReachedUnsyncedLimit()) {
        // The save waits for the dialog to close, and isSaving stays set until then.
        if (showUnsyncedLimit)
            co_await showUnsyncedLimit();
        co_return false;
    }
    try {
        co_await ProductDB::instance().productTransaction(product, specifications, lines, removedSpecificationIds,
                                                          removedLineIds, images, removedImageIds);
    } catch (const std::exception& error) {
        qCWarning(lcProducts).noquote() << "The product was not saved:" << error.what();
        showMessage(QStringLiteral("Product could not be saved\n") + saveFailureReason(error));
        co_return false;
    }
    // Uses the type read at the start of the save, and must run before clearProducts sets the type
    // back to sales.
    if (isSale)
        lastSavedSalesProduct = product;
    else
        lastSavedPurchaseProduct = product;
    // Runs on its own after the commit. A failed push is logged and doesn't turn the finished save
    // into a failure.
    rx::runLogged(SyncService::instance().syncProduct(), rx::LogError{lcProducts, "The product push failed:"});
    clearProducts();
    // Set last, so that whoever reacts to it finds the saved product recorded and the form already
    // cleared.
    isSaved.set(true);
    co_return true;
}

void AddProductController::clearProducts()
{
    // Held down during the reset: otherwise setting the type back to sales could run
    // onTypeChanged, which would read specifications and propose a code for a form that is done.
    m_reactsToType = false;
    name.text.set(QString());
    description.text.set(QString());
    pkgQty.text.set(QString());
    specEntries.clear();
    categoryText.set(QString());
    selectedCategory.set(std::nullopt);
    selectedType.set(ProductType::sales);
    isEnabled.set(true);
    selectedImages.clear();
    m_reactsToType = true;
}

void AddProductController::showMessage(const QString& message) const
{
    nav::Navigator::instance().prompts().showMessage(message);
}
