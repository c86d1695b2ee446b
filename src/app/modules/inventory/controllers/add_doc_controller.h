#pragma once

#include "app/database/schema/batch_specification_schema_info.h"
#include "app/database/schema/client_info.h"
#include "app/database/schema/product_info.h"
#include "app/utils/auto_batch_specs.h"
#include "app/domain/constants.h"
#include "app/utils/inventory_records/document_records.h"
#include "platform/state/controller.h"
#include "platform/state/observable.h"
#include "platform/state/one_run.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The state and work of the add-document screen: a new inward document (bulk: supplier, numbers,
// any number of lines) or a new production batch (single: date, one line), and the header edit of
// a stored inward or internal document. It never shows anything itself: messages and questions go
// through the navigator's prompts, the unsynced limit through GetViews, and closing the screen,
// opening the label dialog and starting the push through the hooks below.
class AddDocController : public rx::Controller, public std::enable_shared_from_this<AddDocController> {
public:
    AddDocController(GenerateDocMode mode, DocTypes docType, std::optional<QString> docId = std::nullopt);

    // The product lines; `linesVersion` moves when a line is added, removed or re-made, not
    // when a field of one is typed into.
    QList<DocProduct> lines;
    rx::Rx<int> linesVersion{0};
    rx::RxList<product_info> catalogue;
    rx::Rx<DocTypes> docType;
    rx::Rx<GenerateDocMode> mode;
    rx::Rx<QDateTime> date;
    // Set whenever the header is filled in from outside the form (a load, an edited document).
    rx::Rx<int> headerRevision{0};
    QString dateText;
    QString docNumber;
    QString billNumber;
    QString poNumber;
    QString remarks;
    QString vehicleNumber;
    rx::Rx<QString> clientName;
    std::optional<client_info> client;
    AutoBatchSpecs autoBatchSpecs;
    // Internal documents of a company without a staging department consume material at once.
    rx::Rx<bool> pickBoMNow{false};
    const std::optional<QString> docId;

    bool isEdit() const { return docId.has_value(); }

    // What the controller asks of the screen around it.
    std::function<void()> closeScreen = [] {};
    std::function<void(QString batchNo)> openPrintLabels = [](const QString&) {};
    std::function<void()> startInventoryPush;
    // Before it writes a new document's batches: may it? The screen puts the limit dialog here.
    std::function<QCoro::Task<bool>()> mayWriteBatches;

    QCoro::Task<void> load();
    QCoro::Task<void> loadOldDocument();

    // A pick in the product picker: adds the product's line, or removes it when it has one.
    QCoro::Task<void> onProductSelected(product_info product);
    QCoro::Task<void> addProduct(product_info product);
    void removeLine(qsizetype index);
    QCoro::Task<QList<batch_specification_info>> getAutoBatch(QString batchId, product_info product);

    // The form's line edits; each keeps the line's derived values in step.
    void setQuantity(qsizetype index, const QString& text);
    void setMeasure(qsizetype index, const QString& text);
    void setUnit(qsizetype index, int unit);
    void setBillOfMaterialSelection(qsizetype line, qsizetype bomLine, const QList<BomBatchItem>& chosen);
    // The batch maker's rows for a line; a batch number another line holds is refused with a
    // message and the line stays as it was.
    bool setBatchSpecifications(qsizetype index, const QList<batch_specification_info>& rows);
    static QString batchNumberOf(const QList<batch_specification_info>& rows);

    // True when the date text is a real dd-MM-yyyy day, which then becomes the document date.
    bool checkDateInput();
    void setTime(int hour, int minute);

    // The form's own checks; a message per field, empty when all pass.
    struct FieldProblem {
        QString field; // "date", "docNumber", "quantity:<line>", "measure:<line>"
        QString message;
    };
    QList<FieldProblem> validate() const;
    std::optional<QString> dateProblem() const;

    // Submit: validates, prepares through the engine, asks, writes. Resolves once the answer
    // has been acted on (or nothing more will happen).
    QCoro::Task<void> onSubmit();
    // The preparation and the write of a submit: one at a time, a Submit while one runs is refused.
    rx::OneRun submitting;
    QCoro::Task<void> saveDocument(inventory_doc_info doc, QList<InventoryEntryItem> items);

    DocumentData documentData() const;

    void showMessage(const QString& message) const;

private:
    // In single mode with a line already there: says so and hands back true.
    bool refusedAsSecondProduct() const;
    QCoro::Task<void> loadCatalogue();
    // The checks and the engine's preparation of a new document; none when refused (and said why).
    QCoro::Task<std::optional<DocumentResponse>> prepareNew();
    QCoro::Task<void> submitEdit();
    QCoro::Task<QList<BillOfMaterialItemForUI>> billOfMaterialsFor(QString productId, QDateTime at);
    // The default schema of a name and product type, found or made; one look-up at a time per
    // name, a caller arriving meanwhile awaits the running one's answer.
    QCoro::Task<batch_specification_schema_info> defaultSchema(QString name, int productType);
    QHash<QString, QFuture<batch_specification_schema_info>> defaultSchemasInFlight;
    void linesChanged() { linesVersion.set(linesVersion() + 1); }
};

// The number proposed after `last` (DOC_000 when none was stored).
QCoro::Task<QString> proposedDocNumber();
