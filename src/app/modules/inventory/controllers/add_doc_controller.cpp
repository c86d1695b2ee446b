/*
 * Holds the state of the add-document form, from loading to saving. load() fetches settings,
 * catalogue and a proposed number, then lays a stored document over them when there is an id.
 * Picks and field edits change the lines, and onSubmit() either updates the stored document or
 * prepares a new one, asks for confirmation and writes it. Coroutines that touch members after a
 * co_await hold a shared pointer to the controller, since the screen may let go of it meanwhile;
 * the controller must therefore be owned by a shared_ptr.
 */
#include "add_doc_controller.h"

#include "app/modules/inventory/controllers/document_header_update.h"

#include "app/database/models/batch_specification_db.h"
#include "app/database/models/batch_specificationschema_db.h"
#include "app/database/models/inventory_db.h"
#include "app/database/models/preference_db.h"
#include "app/database/models/product_db.h"
#include "app/utils/document_manager.h"
#include "app/utils/document_messages.h"
#include "app/domain/date_limits.h"
#include "app/domain/extensions.h"
#include "app/domain/inventory_stage_manager.h"
#include "app/domain/inventory_records/doc_extras.h"
#include "app/domain/unit_of_measures.h"
#include "app/utils/utils.h"
#include "platform/core/clock.h"
#include "platform/sql/store_problem.h"
#include "platform/navigation/navigator.h"
#include "platform/state/bound_task.h"
#include "app/connection/sync_service.h"
#include "app/database/unsynced_limit.h"
#include "app/domain/log_categories.h"

#include <QCoreApplication>

#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include <algorithm>

namespace {

// Used both to write and to parse dateText; the round-trip checks below depend on it being the
// same format.
const QString dateFormat = QStringLiteral("dd-MM-yyyy");
// Default schemas are looked up by these names. With a changed text defaultSchema() would no
// longer find the stored ones and would create others.
const QString productCodeSchema = QStringLiteral("Product Code");
const QString dayOfYearSchema = QStringLiteral("Day of the Year");

// A line's unit is a position in its category's unit list, not an identifier: a default unit in
// third place gives 2. A default missing from the list falls back to the first entry.
int defaultUnitIndex(int category)
{
    const UnitConverter converter;
    const QList<Unit> units = converter.getUnitsForCategory(category);
    const Unit standard = UnitCategoryExtension::defaultUnit(static_cast<UnitCategory>(category));
    const auto found = std::find(units.cbegin(), units.cend(), standard);
    return found == units.cend() ? 0 : int(found - units.cbegin());
}

// The braces fill the struct by position, so the values must follow its field order. Each call
// makes a new id, also when the row replaces another.
batch_specification_info specRow(const QString& batchId, const QString& schemaId, const QString& value,
                                 std::optional<int> order)
{
    return {Utils::generateRandomString(), value, enumIndex(ActionTypes::create), true, order, batchId, schemaId};
}

} // namespace

// Only proposes a number and stores nothing, so a form closed without saving uses none up. DOC_000
// is the starting point when no number has been stored.
QCoro::Task<QString> proposedDocNumber()
{
    const std::optional<QString> last =
        co_await PreferenceDB::instance().getString(Preferences::lastDocNumber, QStringLiteral("DOC_000"));
    co_return Utils::generateNextNumber(last.value_or(QString()));
}

AddDocController::AddDocController(GenerateDocMode mode_, DocTypes docType_, std::optional<QString> docId_)
    : docType(docType_), mode(mode_), date(Clock::now()), docId(std::move(docId_))
{
    // dateText is what the user types and may be invalid; date changes only through a valid entry.
    // Both start from the same moment.
    dateText = date().toString(dateFormat);
    mayWriteBatches = [] { return UnsyncedLimit::mayWrite(UnsyncedRows::batches); };
    // The push runs on its own; its failures are the sync service's to report.
    startInventoryPush = [] {
        rx::runLogged(SyncService::instance().syncInventory(), rx::LogError{lcSync, "inventory push:"});
    };
}

void AddDocController::showMessage(const QString& message) const
{
    nav::Navigator::instance().prompts().showMessage(message);
}

QCoro::Task<void> AddDocController::loadCatalogue()
{
    auto self = shared_from_this();
    // Only inward documents take purchase products; the other types, internal ones included, take
    // sales products.
    const ProductType type = docType() == DocTypes::inward ? ProductType::purchase : ProductType::sales;
    auto products = co_await ProductDB::instance().getProductByType(type);
    catalogue.assign(std::move(products));
}

// The batch settings come before the catalogue, because a product picked from it already needs
// them in getAutoBatch().
QCoro::Task<void> AddDocController::load()
{
    auto self = shared_from_this();
    try {
        autoBatchSpecs = co_await AutoBatchSpecs::getAutoBatchSpecsFromPref();
        co_await loadCatalogue();
        docNumber = co_await proposedDocNumber();
        // The header fields are plain values that announce nothing themselves; raising this
        // counter signals that they have changed.
        headerRevision.set(headerRevision() + 1);
        if (docType() == DocTypes::internal) {
            // Without a sale staging stage, an internal document has its material batches picked
            // right away.
            const bool staging = co_await InventoryStages().isStagePresent(Stages::saleStaging);
            pickBoMNow.set(!staging);
        }
    } catch (const std::exception& error) {
        // A half-filled form would look complete: say so instead.
        qCWarning(lcInventory).noquote() << "add document load:" << error.what();
        showMessage(QStringLiteral("Could not load the form\nPlease close it and try again"));
        co_return;
    }
    // Runs last, so that the stored document's values replace the proposed number and the other
    // defaults. A failure above returns before reaching it.
    co_await loadOldDocument();
}

QCoro::Task<void> AddDocController::loadOldDocument()
{
    if (!docId)
        co_return;
    auto self = shared_from_this();
    try {
        const std::optional<ReportInfo> report = co_await Utils::getDocumentReportData(*docId);
        if (!report)
            co_return;
        const DocTypes type = static_cast<DocTypes>(report->doc.type);
        // An existing document decides its own mode: inward ones may hold many products, all
        // others are treated as single.
        mode.set(type == DocTypes::inward ? GenerateDocMode::bulk : GenerateDocMode::single);
        // The catalogue loaded so far belongs to the other type. docType has to be set first, as
        // loadCatalogue() reads it.
        if (type != docType()) {
            docType.set(type);
            lines.clear();
            co_await loadCatalogue();
        }
        client = report->client;
        clientName.set(report->client ? report->client->name : QString());
        billNumber = report->doc.invoiceNo.value_or(QString());
        poNumber = report->doc.poNo.value_or(QString());
        date.set(report->doc.inventoryDate);
        dateText = report->doc.inventoryDate.toString(dateFormat);
        docNumber = report->doc.dcNo;
        remarks = report->note;
        if (report->doc.extras)
            vehicleNumber = DocExtras::fromJson(*report->doc.extras).vehicleNo.value_or(QString());
        // Lines are collected apart and assigned in one go, so neither the waits in the loop nor a
        // failure halfway exposes a partial list.
        QList<DocProduct> loaded;
        for (const ReportProductItem& item : report->items) {
            DocProduct line;
            line.id = Utils::generateRandomString();
            line.productCode = item.product.code;
            line.productName = item.product.name;
            line.productType = static_cast<ProductType>(item.product.type);
            line.productId = item.product.id;
            line.pkgMultiplier = QString::number(item.product.pkgMultiplier);
            line.baseUnit = item.product.baseUnit;
            line.unit = item.unit;
            line.batchNo = item.inventory.batchNo;
            // The number of pieces is kept twice: as a number in count and as the field's text in
            // qty, as setQuantity() does.
            line.count = item.pieces;
            line.qty = QString::number(item.pieces);
            line.measure = DoubleExtension::toShortestString(item.unitValue);
            for (const BatchSpecificationEntry& entry :
                 co_await BatchSpecificationDB::instance().getBatchSpecificationSchemaNameByInventoryId(
                     item.inventory.id))
                line.batchSpecifications.append(entry.specification);
            // Asks for the bill of materials as of the document's date, not today's.
            line.billOfMaterials = co_await billOfMaterialsFor(item.product.id, report->doc.inventoryDate);
            loaded.append(line);
        }
        lines = loaded;
        linesChanged();
        headerRevision.set(headerRevision() + 1);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "add document edit load:" << error.what();
        showMessage(QStringLiteral("Could not load the document\nPlease close it and try again"));
    }
}

// The arguments are taken by value because a coroutine's references could dangle while it is
// suspended.
QCoro::Task<QList<BillOfMaterialItemForUI>> AddDocController::billOfMaterialsFor(QString productId, QDateTime at)
{
    QList<BillOfMaterialItemForUI> wrapped;
    for (const BillOfMaterialItem& item : co_await DocumentManager().getBoMItemList(productId, at)) {
        BillOfMaterialItemForUI line;
        // Assigns only the base part of the line; the selected batches, which the stored item does
        // not have, stay empty.
        static_cast<BillOfMaterialItem&>(line) = item;
        wrapped.append(line);
    }
    co_return wrapped;
}

// A pick is a toggle: a product already in the list is taken out, another is added. Removal comes
// before the single-product check, else the one product of a single document could not be
// unpicked.
QCoro::Task<void> AddDocController::onProductSelected(product_info product)
{
    const auto found =
        std::find_if(lines.cbegin(), lines.cend(), [&](const DocProduct& l) { return l.productId == product.id; });
    if (found != lines.cend()) {
        lines.removeAt(found - lines.cbegin());
        linesChanged();
        co_return;
    }
    if (refusedAsSecondProduct())
        co_return;
    co_await addProduct(std::move(product));
}

// Builds the line completely before adding it. The list may change during the waits, so the
// conditions checked in onProductSelected() are checked again at the end.
QCoro::Task<void> AddDocController::addProduct(product_info product)
{
    auto self = shared_from_this();
    DocProduct line;
    line.id = Utils::generateRandomString();
    line.productCode = product.code;
    line.productName = product.name;
    line.productType = static_cast<ProductType>(product.type);
    line.productId = product.id;
    line.pkgMultiplier = QString::number(product.pkgMultiplier);
    line.baseUnit = product.baseUnit;
    line.unit = defaultUnitIndex(product.baseUnit);
    line.billOfMaterials = co_await billOfMaterialsFor(product.id, date());
    // The rows carry the line's id as their batch id, and the batch number is derived from them,
    // so this order is fixed.
    line.batchSpecifications = co_await getAutoBatch(line.id, product);
    line.batchNo = batchNumberOf(line.batchSpecifications);
    // A second pick that arrived while this one was being built toggles nothing twice.
    if (std::any_of(lines.cbegin(), lines.cend(), [&](const DocProduct& l) { return l.productId == product.id; }))
        co_return;
    // Nor may a pick of another product that arrived meanwhile add a second line to a single entry.
    if (refusedAsSecondProduct())
        co_return;
    lines.append(line);
    linesChanged();
}

// Besides answering, this tells the user why, so call it only when a product is really about to be
// added. Bulk documents and empty lists pass silently.
bool AddDocController::refusedAsSecondProduct() const
{
    if (mode() != GenerateDocMode::single || lines.isEmpty())
        return false;
    showMessage(QStringLiteral("You can only add one product. Please remove the existing product first."));
    return true;
}

void AddDocController::removeLine(qsizetype index)
{
    if (index < 0 || index >= lines.size())
        return;
    lines.removeAt(index);
    linesChanged();
}

// Starts from the specifications of the product's last batch, with their values blank, then fills
// in the automatic ones. If that batch had a colour at 1 and the product code at 2, the colour
// stays empty, the code is filled in at 2, and a financial day it lacked comes last without an
// order. A product with no earlier batch gets just the automatic rows.
QCoro::Task<QList<batch_specification_info>> AddDocController::getAutoBatch(QString batchId, product_info product)
{
    auto self = shared_from_this();
    QList<batch_specification_info> rows;
    if (const std::optional<inventory_info> last =
            co_await InventoryDB::instance().getLastInventoryByProductId(product.id)) {
        for (const BatchSpecificationEntry& entry :
             co_await BatchSpecificationDB::instance().getBatchSpecificationSchemaNameByInventoryId(last->id))
            rows.append(specRow(batchId, entry.schema.id, QString(), entry.specification.order));
    }
    const bool inward = docType() == DocTypes::inward;
    // Inward documents have their own pair of settings; all other types use those for new batches.
    const bool withCode = inward ? autoBatchSpecs.inwardProductCode : autoBatchSpecs.newBatchProductCode;
    const bool withDay = inward ? autoBatchSpecs.inwardFinancialDay : autoBatchSpecs.newBatchFinancialDay;
    const auto putAutomatic = [&](const QString& name, const QString& value) -> QCoro::Task<void> {
        QCoro::Task<batch_specification_schema_info> finding = defaultSchema(name, product.type);
        const batch_specification_schema_info schema = co_await std::move(finding);
        const auto same = std::find_if(rows.begin(), rows.end(),
                                       [&](const batch_specification_info& r) { return r.schemaId == schema.id; });
        // A schema the last batch already had is filled in place and keeps its order, so no schema
        // appears twice.
        if (same != rows.end())
            *same = specRow(batchId, schema.id, value, same->order);
        else
            rows.append(specRow(batchId, schema.id, value, std::nullopt));
    };
    if (withCode)
        co_await putAutomatic(productCodeSchema, product.code);
    if (withDay)
        co_await putAutomatic(dayOfYearSchema, Utils::getFinancialDay(date()));
    // Rows with an order come first, ascending, and those without one go last: none, 2, 1 becomes
    // 1, 2, none. The sort is stable, so an added product code stays ahead of an added day, which
    // matters because the batch number joins the values in this sequence.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const batch_specification_info& a, const batch_specification_info& b) {
                         if (!a.order || !b.order)
                             return a.order.has_value() && !b.order.has_value();
                         return *a.order < *b.order;
                     });
    co_return rows;
}

QCoro::Task<batch_specification_schema_info> AddDocController::defaultSchema(QString name, int productType)
{
    auto self = shared_from_this();
    // Picks in quick succession share one look-up-or-create per name: each alone would find no
    // schema and make its own.
    const QString key = name + QLatin1Char('/') + QString::number(productType);
    if (const auto running = defaultSchemasInFlight.constFind(key); running != defaultSchemasInFlight.cend()) {
        // The future is copied out, since other calls may change the map during the wait and make
        // the iterator invalid.
        QFuture<batch_specification_schema_info> pending = *running;
        const batch_specification_schema_info shared = co_await pending;
        co_return shared;
    }
    QPromise<batch_specification_schema_info> promise;
    promise.start();
    // Entered before the first wait; otherwise a second call could slip in between and start its
    // own look-up.
    defaultSchemasInFlight.insert(key, promise.future());
    try {
        const QList<batch_specification_schema_info> found =
            co_await BatchSpecificationschemaDB::instance().getDefualtBatchSpecsSchemaByNameProductType(name,
                                                                                                        productType);
        batch_specification_schema_info schema;
        if (!found.isEmpty()) {
            schema = found.first();
        } else {
            schema = {Utils::generateRandomString(),
                      name,
                      QStringLiteral("[]"),
                      enumIndex(BatchSpecType::string),
                      enumIndex(ActionTypes::create),
                      productType,
                      true};
            // The schema is stored before it is handed out, so rows can refer to its id.
            co_await BatchSpecificationschemaDB::instance().upsertBatchSpecificationSchema(schema);
        }
        // Later calls go to the database again, where the schema now exists; those already waiting
        // hold their own copy of the future.
        defaultSchemasInFlight.remove(key);
        promise.addResult(schema);
        promise.finish();
        co_return schema;
    } catch (...) {
        // Removed here as well, or each later pick would meet the same old failure instead of
        // trying again. The waiting calls receive the exception through the future, this caller
        // through the rethrow.
        defaultSchemasInFlight.remove(key);
        promise.setException(std::current_exception());
        promise.finish();
        throw;
    }
}

// Joins the values of the selected rows in list order with nothing between them: "AB" and "12"
// give "AB12". With no row selected the number is empty.
QString AddDocController::batchNumberOf(const QList<batch_specification_info>& rows)
{
    QString number;
    for (const batch_specification_info& row : rows) {
        if (row.selected)
            number += row.value;
    }
    return number;
}

// The text is kept as typed, so that validate() judges the user's own input. "12" gives a count of
// 12, while an empty text, "12.5" or a number too large for an int gives 0. Neither this nor the
// three setters below call linesChanged().
void AddDocController::setQuantity(qsizetype index, const QString& text)
{
    if (index < 0 || index >= lines.size())
        return;
    bool whole = false;
    const int count = text.toInt(&whole);
    lines[index].qty = text;
    lines[index].count = whole ? count : 0;
}

void AddDocController::setMeasure(qsizetype index, const QString& text)
{
    if (index >= 0 && index < lines.size())
        lines[index].measure = text;
}

void AddDocController::setUnit(qsizetype index, int unit)
{
    if (index >= 0 && index < lines.size())
        lines[index].unit = unit;
}

void AddDocController::setBillOfMaterialSelection(qsizetype line, qsizetype bomLine, const QList<BomBatchItem>& chosen)
{
    // The line is tested before its bill of materials is indexed, so the order of these conditions
    // matters.
    if (line < 0 || line >= lines.size() || bomLine < 0 || bomLine >= lines[line].billOfMaterials.size())
        return;
    BillOfMaterialItemForUI& item = lines[line].billOfMaterials[bomLine];
    item.selectedBatches = chosen;
    // The numbers are rebuilt from the chosen batches, so that both lists match in content and
    // order.
    item.selectedBatchNos.clear();
    for (const BomBatchItem& batch : chosen)
        item.selectedBatchNos.append(batch.batchNo);
}

// Returns false and changes nothing when the index is out of range or another line has the same
// number. The line itself is skipped in the comparison, so saving it unchanged succeeds.
bool AddDocController::setBatchSpecifications(qsizetype index, const QList<batch_specification_info>& rows)
{
    if (index < 0 || index >= lines.size())
        return false;
    const QString number = batchNumberOf(rows);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i != index && lines[i].batchNo == number) {
            showMessage(QStringLiteral("This batch number is already used in this list"));
            return false;
        }
    }
    // Rows and number are written together, because the number is derived from the rows.
    lines[index].batchSpecifications = rows;
    lines[index].batchNo = number;
    linesChanged();
    return true;
}

// Takes the typed day over into date, or returns false and leaves date alone. Writing the parsed
// day back and comparing refuses any text that parses but is not in the exact dd-MM-yyyy form.
bool AddDocController::checkDateInput()
{
    const QDate day = QDate::fromString(dateText, dateFormat);
    if (!day.isValid() || day.toString(dateFormat) != dateText)
        return false;
    const QTime kept = date().time();
    // Hour and minute stay and the seconds come from the clock: 14:30:05 becomes 14:30:42 when the
    // clock stands at 42 seconds.
    date.set(QDateTime(day, QTime(kept.hour(), kept.minute(), Clock::now().time().second())));
    return true;
}

// Keeps the day and sets the seconds to zero.
void AddDocController::setTime(int hour, int minute)
{
    date.set(QDateTime(date().date(), QTime(hour, minute)));
}

// Judges the typed text, not date, because an invalid entry never gets that far. Unlike
// checkDateInput() it changes nothing and also applies the date limits.
std::optional<QString> AddDocController::dateProblem() const
{
    if (dateText.isEmpty())
        return QStringLiteral("Please enter a date");
    const QDate day = QDate::fromString(dateText, dateFormat);
    if (!day.isValid() || day.toString(dateFormat) != dateText)
        return QStringLiteral("Please enter a valid date");
    // The typed day with the document's time of day: 1 January 2030 at 00:01 is already too late.
    const QTime kept = date().time();
    return DateLimits::problem(QDateTime(day, QTime(kept.hour(), kept.minute())));
}

namespace {

// A whole number of pieces above what a batch holds, one too long for any number among them.
bool exceedsBatch(const QString& quantity)
{
    // Digits that do not fit 64 bits fail the conversion, so a number of 25 digits is recognised
    // by its characters and counts as too large. Texts such as "abc" or "12.5" are not this
    // function's concern and give false.
    const QString digits = quantity.trimmed();
    bool whole = false;
    const qlonglong count = digits.toLongLong(&whole);
    if (whole)
        return count > PieceArrays::maxPieces;
    return !digits.isEmpty()
        && std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// An empty result lets onSubmit() go on. Problems are keyed by field, with the line's position
// counted from zero, so "quantity:0" belongs to the first line, and each field reports at most
// one.
QList<AddDocController::FieldProblem> AddDocController::validate() const
{
    QList<FieldProblem> problems;
    if (const std::optional<QString> problem = dateProblem())
        problems.append({QStringLiteral("date"), *problem});
    if (mode() == GenerateDocMode::bulk && docNumber.isEmpty())
        problems.append({QStringLiteral("docNumber"), QStringLiteral("Please enter a challan number")});
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].qty.isEmpty())
            problems.append({QStringLiteral("quantity:%1").arg(i), QStringLiteral("Please enter a quantity")});
        else if (exceedsBatch(lines[i].qty))
            problems.append({QStringLiteral("quantity:%1").arg(i), DocumentMessages::quantityAboveMax});
        if (lines[i].measure.isEmpty()) {
            // An empty measure is refused in every case, but the rule for its value applies to new
            // documents only; an edit keeps what was stored.
            problems.append({QStringLiteral("measure:%1").arg(i), QStringLiteral("Please enter a value")});
        } else if (!isEdit()) {
            if (const std::optional<QString> problem = DocProduct::measureRule.problem(lines[i].measure))
                problems.append({QStringLiteral("measure:%1").arg(i), *problem});
        }
    }
    return problems;
}

// Takes date rather than dateText, so a typed day counts once checkDateInput() has accepted it.
// With no client or vehicle number, those fields are left unset.
DocumentData AddDocController::documentData() const
{
    DocumentData data;
    data.date = date();
    data.type = docType();
    data.dcNo = docNumber;
    data.invoiceNo = billNumber;
    data.poNo = poNumber;
    data.products = lines;
    data.note = remarks.trimmed();
    if (client)
        data.clientId = client->id;
    if (!vehicleNumber.isEmpty())
        data.vehicleNo = vehicleNumber;
    return data;
}

QCoro::Task<void> AddDocController::onSubmit()
{
    if (!validate().isEmpty())
        co_return;
    auto self = shared_from_this();
    // Named, not temporaries: GCC 12 frees temporaries of a co_await expression twice.
    if (isEdit()) {
        // An edit goes straight to its update, without the preparation and the question a new
        // document gets.
        auto edit = [self] { return self->submitEdit(); };
        QCoro::Task<bool> running = submitting.run(std::move(edit));
        co_await std::move(running);
        co_return;
    }
    // Filled by reference from the lambda, which works because this coroutine waits for the run to
    // end. It stays empty unless prepareNew() delivers a document.
    std::optional<DocumentResponse> prepared;
    auto prepare = [self, &prepared]() -> QCoro::Task<void> { prepared = co_await self->prepareNew(); };
    QCoro::Task<bool> running = submitting.run(std::move(prepare));
    co_await std::move(running);
    if (!prepared)
        co_return;
    // Asked once the preparation has ended: the write after "Yes" is a run of its own.
    std::weak_ptr<AddDocController> weak = weak_from_this();
    // The question outlives this coroutine, so it holds copies of the document and its items. The
    // weak pointer keeps an unanswered question from holding the controller; a "Yes" after the
    // controller has gone does nothing.
    nav::Navigator::instance().prompts().confirm(
        QStringLiteral("Document"), QStringLiteral("Do you want to create this document?"),
        [weak, doc = *prepared->doc, items = prepared->items](bool yes) {
            if (const auto controller = weak.lock(); controller && yes)
                controller->submitting.run([controller, doc, items] { return controller->saveDocument(doc, items); });
        });
}

// Checks a new document step by step, and each failed step returns nothing so that no question is
// asked. Nothing returned from here has been written yet; saveDocument() does that after the
// answer.
QCoro::Task<std::optional<DocumentResponse>> AddDocController::prepareNew()
{
    auto self = shared_from_this();
    // Blank specifications are removed from the lines themselves, and before documentData() copies
    // them, so they do not reach the prepared document.
    for (DocProduct& line : lines) {
        line.batchSpecifications.removeIf(
            [](const batch_specification_info& row) { return row.value.trimmed().isEmpty(); });
    }
    DocumentResponse prepared;
    try {
        prepared = co_await DocumentManager().prepareInvetoryWithDocument(documentData());
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "prepare document:" << error.what();
        showMessage(sql::storeProblemOr(error, QStringLiteral("Failed to save document")));
        co_return std::nullopt;
    }
    // Success without a document counts as failure, since onSubmit() takes the document out
    // without a check.
    if (!prepared.success || !prepared.doc) {
        showMessage(prepared.message);
        co_return std::nullopt;
    }
    // Two lines making one batch number would only fail at the write. Asked once the engine has
    // passed every line, so its own messages (an empty batch number among them) come first.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Starting after i compares each pair once and no line with itself.
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            if (lines[i].batchNo == lines[j].batchNo) {
                showMessage(QStringLiteral("Batch number ") + lines[i].batchNo
                            + QStringLiteral(" is used by two products"));
                co_return std::nullopt;
            }
        }
    }
    // Named, and not awaited inside a condition: GCC 12 miscompiles both.
    QCoro::Task<bool> allowed = mayWriteBatches();
    const bool mayWrite = co_await std::move(allowed);
    if (!mayWrite)
        co_return std::nullopt;
    co_return prepared;
}

// Document and items are taken by value, so they last through the waits.
QCoro::Task<void> AddDocController::saveDocument(inventory_doc_info doc, QList<InventoryEntryItem> items)
{
    auto self = shared_from_this();
    bool saved = false;
    // The general text stands when addDocument() returns false; an exception may replace it with a
    // more exact one.
    QString failure = QStringLiteral("Failed to save document");
    try {
        // The typed number becomes the last document number in the document's own transaction.
        QCoro::Task<bool> writing = InventoryDB::instance().addDocument(doc, items, docNumber);
        saved = co_await std::move(writing);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "save document:" << error.what();
        failure = sql::storeProblemOr(error, failure);
    }
    if (!saved) {
        // The screen stays open after a failure, so the entries are not lost and can be submitted
        // again.
        showMessage(failure);
        co_return;
    }
    // The self pointer above keeps the controller usable after this, even if closing the screen
    // drops the last other owner.
    closeScreen();
    // Labels are offered only for a single internal document, using the batch number of its first
    // item.
    if (mode() == GenerateDocMode::single && docType() == DocTypes::internal && !items.isEmpty())
        openPrintLabels(items.first().inventory.batchNo);
    // Started only after the write has succeeded and not waited for, so the success message does
    // not depend on the push.
    startInventoryPush();
    showMessage(QStringLiteral("Document saved successfully"));
}

// Needs a document id, as it is read without a check; onSubmit() comes here for edits only. The
// texts for both outcomes are handed over, so nothing is shown from here.
QCoro::Task<void> AddDocController::submitEdit()
{
    QCoro::Task<void> update = DocumentHeaderUpdate::runFor(weak_from_this(), *docId, documentData(),
                                                            QStringLiteral("Failed to save document"),
                                                            QStringLiteral("Document updated successfully"));
    co_await std::move(update);
}
