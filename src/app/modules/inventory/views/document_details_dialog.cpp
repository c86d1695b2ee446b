/*
 * Shows one stock document in a dialog and carries out what its buttons start. getDialog first
 * reads the report through readDocument, then build lays the header, the table and the permitted
 * buttons out from that one copy, so nothing shown here refreshes itself later. Delete runs as a
 * chain of coroutines: a usage check, a question, the deletion, closing the dialog, and last the
 * offer to move leftover pieces. The dialog can be closed while such a chain is waiting, so the
 * chain works on its own copies of the document and holds the dialog through a QPointer.
 */
#include "document_details_dialog.h"

#include "app/database/models/inventory_db.h"
#include "app/modules/inventory/controllers/document_deletion.h"
#include "app/domain/date_time_text.h"
#include "app/domain/doc_type_text.h"
#include "app/domain/extensions.h"
#include "app/domain/unit_of_measures.h"
#include "app/connection/user_access.h"
#include "app/utils/utils.h"
#include "app/widgets/drawer_icons.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/screens.h"
#include "app/widgets/sized_label.h"
#include "platform/navigation/navigator.h"
#include "platform/state/one_opening.h"
#include "platform/widgets/asker.h"
#include "platform/widgets/page_over_dialog.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/row_table_view.h"
#include "app/domain/log_categories.h"

#include <QApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <numeric>

namespace {

// Shown for each empty result of readDocument, so the user sees the same text for a missing
// document and for a failed read; only the log tells the two apart.
const QString notFound = QStringLiteral("Document not found");

// A line of the table: the item and its place, counted from 1.
struct Line {
    // Also the row's key in the table model, which keeps two lines with the same product and batch
    // distinct.
    int sr = 0;
    ReportProductItem item;
};

// The order must match the column list in itemsTable, because the cell widgets are placed by these
// numbers. A column added in one place only would put the quantity, material or print cells under
// the wrong heading.
enum DetailsColumn { srColumn, codeColumn, nameColumn, batchColumn, qtyColumn, bomColumn, printColumn };

// One header line: the label in bold, the value plain.
QWidget* _buildInfoRow(const QString& label, const QString& value)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(0);
    layout->addWidget(sizedLabel(label, 12, true, row));
    QLabel* shown = sizedLabel(value, 12, false, row);
    // The value can be looked up by its trimmed label: "DC NO: " gives the object name "DC NO:",
    // with the colon kept. Changing a label's text therefore changes the name too.
    shown->setObjectName(label.trimmed());
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(shown);
    layout->addStretch();
    return row;
}

QString orDash(const std::optional<QString>& value)
{
    // Only an absent value becomes a dash; a value that is present but empty is shown as empty.
    return value ? *value : QStringLiteral("-");
}

QString unitName(const ReportProductItem& item)
{
    // A unit that the converter rejects with an exception costs only the unit's name. The quantity
    // cell then still shows the number, and the rest of the table is built as usual.
    try {
        return UnitConverter().getUnitName(item.product.baseUnit, item.unit);
    } catch (const std::exception&) {
        return QString();
    }
}

QString defaultUnitName(int category)
{
    // The number is checked before it is cast to the enum, with weight taken as the highest
    // category. A number outside that range gives an empty unit, so the material line still shows
    // its name and usage.
    if (category < 0 || category > enumIndex(UnitCategory::weight))
        return QString();
    return UnitCategoryExtension::defaultUnit(UnitCategory(category)).displayName;
}

QWidget* header(const ReportInfo& info)
{
    // Sums pieces as entered, without the package multiplier. Two lines of 5 and 3 pieces give
    // "Total items: 2" and "Total Quantity: 8", even if each piece is a package of 12. A document
    // without lines gives 0 for both.
    const int total = std::accumulate(info.items.begin(), info.items.end(), 0,
                                      [](int sum, const ReportProductItem& item) { return sum + item.pieces; });
    auto* box = new QWidget();
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout();
    left->addWidget(_buildInfoRow(QStringLiteral("Total items: "), QString::number(info.items.size())));
    left->addWidget(_buildInfoRow(QStringLiteral("Total Quantity: "), QString::number(total)));
    left->addWidget(_buildInfoRow(QStringLiteral("Document Type: "), docTypeDisplayName(info.doc.type)));
    auto* right = new QVBoxLayout();
    right->addWidget(_buildInfoRow(QStringLiteral("DC NO: "), info.doc.dcNo));
    right->addWidget(_buildInfoRow(QStringLiteral("PO NO: "), orDash(info.doc.poNo)));
    right->addWidget(_buildInfoRow(QStringLiteral("Invoice NO: "), orDash(info.doc.invoiceNo)));
    right->addWidget(_buildInfoRow(QStringLiteral("Date: "), DateTimeText::listDate(info.doc.inventoryDate)));
    row->addLayout(left);
    row->addStretch();
    row->addLayout(right);
    return box;
}

// "5 Kilogram", and under it "60 Units" when a package holds more than one.
QWidget* quantityCell(const ReportProductItem& item)
{
    auto* cell = new QWidget();
    cell->setObjectName(QStringLiteral("quantity"));
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    column->addWidget(new QLabel(QString::number(item.pieces) + QLatin1Char(' ') + unitName(item), cell));
    // A multiplier of 1 or less adds no second line, as it would tell nothing new. The multiplier
    // is widened to 64 bits before the product is taken, so a large package count times many
    // pieces does not overflow an int.
    if (item.product.pkgMultiplier > 1)
        column->addWidget(
            sizedLabel(QString::number(qint64(item.product.pkgMultiplier) * item.pieces) + QStringLiteral(" Units"), 10,
                       false, cell));
    return cell;
}

// One line per consumed material batch: its name and batch, the usage, the unit.
QWidget* billOfMaterialCell(const ReportProductItem& item)
{
    auto* cell = new QWidget();
    cell->setObjectName(QStringLiteral("billOfMaterials"));
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    // With no materials the loop below adds nothing, so the dash is the cell's whole content.
    if (item.billOfMaterials.isEmpty())
        column->addWidget(new QLabel(QStringLiteral("-"), cell));
    for (const BillOfMaterialDBItem& material : item.billOfMaterials) {
        auto* line = new QHBoxLayout();
        line->setSpacing(0);
        const QString unit = defaultUnitName(material.baseUnit);
        // Each part becomes its own label, so that each has its own tooltip. The layout has no
        // spacing, which is why the first two texts end in a space: material "Steel" of batch "B7"
        // with usage 2.5 reads "Steel (B7) 2.5 " followed by the unit.
        const std::pair<QString, QString> parts[] = {
            {material.name + QStringLiteral(" (") + material.batchNo + QStringLiteral(") "),
             QStringLiteral("BoM Name: ") + material.name},
            {DoubleExtension::toShortestString(material.usage) + QLatin1Char(' '),
             QStringLiteral("Usage: ") + DoubleExtension::toShortestString(material.usage)},
            {unit, QStringLiteral("Unit: ") + unit},
        };
        for (const auto& [shown, tip] : parts) {
            auto* label = new QLabel(shown, cell);
            label->setToolTip(tip);
            line->addWidget(label);
        }
        line->addStretch();
        column->addLayout(line);
    }
    return cell;
}

nav::RowTableView* itemsTable(const ReportInfo& info, QWidget* parent)
{
    using C = nav::TableColumn<Line>;
    // The quantity, material and print columns have no text in the model; widgets set on their
    // cells further down supply what is seen there.
    const auto blank = [](const Line&) { return QString(); };
    C name{QStringLiteral("Name"), [](const Line& l) { return l.item.product.name; }};
    name.toolTip = [](const Line& l) { return l.item.product.name; };
    auto* model = new nav::RowTableModel<Line>(
        {C{QStringLiteral("Sr"), [](const Line& l) { return QString::number(l.sr); }},
         C{QStringLiteral("Item Code"), [](const Line& l) { return l.item.product.code; }}, name,
         C{QStringLiteral("Batch #"), [](const Line& l) { return l.item.inventory.batchNo; }},
         C{QStringLiteral("Qty"), blank}, C{QStringLiteral("BoM"), blank}, C{QString(), blank}},
        [](const Line& l) { return QString::number(l.sr); }, parent);
    QList<Line> lines;
    // The size is read before the line is appended, so the first item gets 1, the second 2, and so
    // on in the report's order.
    for (const ReportProductItem& item : info.items)
        lines.append({int(lines.size()) + 1, item});
    model->setRows(lines);

    auto* table = new nav::RowTableView(parent);
    table->setObjectName(QStringLiteral("documentItems"));
    table->setRowModel(model);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* head = table->horizontalHeader();
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Each column as wide as its cells (a bill of material's lines are long); a narrower dialog
    // scrolls them sideways.
    head->setMinimumSectionSize(40);
    nav::fitColumnsOrScroll(table);

    // Runs after setRows, because a widget can only be set on an index that exists. Row r of the
    // model must be the same line as lines.at(r), which holds as both come from the one list in
    // the same order.
    for (int r = 0; r < lines.size(); ++r) {
        const ReportProductItem& item = lines.at(r).item;
        table->setIndexWidget(table->model()->index(r, qtyColumn), quantityCell(item));
        table->setIndexWidget(table->model()->index(r, bomColumn), billOfMaterialCell(item));
        auto* print = new QToolButton();
        print->setObjectName(QStringLiteral("printLabels"));
        print->setText(DrawerIcons::glyph(QStringLiteral("print")));
        print->setToolTip(QStringLiteral("Print labels"));
        print->setAccessibleName(QStringLiteral("print"));
        // The batch number is copied into the handler, since the report passed in by reference may
        // be gone by the time the button is clicked.
        QObject::connect(print, &QToolButton::clicked,
                         [batchNo = item.inventory.batchNo] { Screens::open(PrintLabelsRequest{batchNo}); });
        table->setIndexWidget(table->model()->index(r, printColumn), print);
    }
    // Comes after the cell widgets are in place, because their size hints count towards the row
    // height. Run earlier, a line with several materials would be cut off at the height of plain
    // text.
    table->resizeRowsToContents();
    return table;
}

// The screen that edits a document of this kind, opened with its id.
void openEditor(const inventory_doc_info& document)
{
    // The stages from which pieces may go out to dispatch; they are handed over as the sources
    // when an outward document is edited.
    const QList<Stages> finished{Stages::saleFG,     Stages::saleLFG,    Stages::saleStore1,
                                 Stages::saleStore2, Stages::saleStore3, Stages::saleStore4};
    // The document's id goes along in each request. The two stage moves run in opposite
    // directions: an outward document goes from the finished stages to dispatch, a return document
    // from dispatch to sale return.
    switch (DocTypes(document.type)) {
    case DocTypes::inward:
        Screens::open(AddDocumentRequest{DocTypes::inward, GenerateDocMode::bulk, document.id});
        break;
    case DocTypes::internal:
        Screens::open(AddDocumentRequest{DocTypes::internal, GenerateDocMode::single, document.id});
        break;
    case DocTypes::outward:
        Screens::open(StageMoveRequest{StageType::sales, Stages::saleDispatch, finished, document.id});
        break;
    case DocTypes::returnDoc:
        Screens::open(StageMoveRequest{StageType::sales, Stages::saleReturn, {Stages::saleDispatch}, document.id});
        break;
    }
}

// After a delete: the pieces the document left in dispatch or return, offered to be moved on.
QCoro::Task<void> offerToMoveLeftPieces(inventory_doc_info document)
{
    const BatchSeqList pieces = co_await DocumentDeletion::piecesLeftBehind(document);
    // At most one question is asked. The return of dispatched pieces is tried first, and the move
    // of returned pieces only when that gives no request. When neither applies, the delete ends
    // without a further question.
    if (const auto request = DocumentDeletion::returnOfDispatched(document, pieces)) {
        GetViews::confirmationDialog(DocumentDeletion::returnTitle, DocumentDeletion::returnText,
                                     [request = *request](bool yes) {
                                         if (yes)
                                             Screens::open(request);
                                     });
    } else if (const auto update = DocumentDeletion::updateOfReturned(document, pieces)) {
        GetViews::confirmationDialog(DocumentDeletion::moveTitle, DocumentDeletion::moveText,
                                     [request = *update](bool yes) {
                                         if (yes)
                                             Screens::open(request);
                                     });
    }
}

QCoro::Task<void> deleteConfirmed(inventory_doc_info document, QPointer<QDialog> dialog)
{
    // A failed delete leaves the dialog open and skips the offer, so the user still has the
    // document in front of them and can try again. The parameters are taken by value because the
    // caller's lambda may be gone before this coroutine resumes.
    try {
        co_await DocumentDeletion::deleteDocument(document.id);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "Document" << document.id << "was not deleted:" << error.what();
        GetViews::showSnackBar(DocumentDeletion::failed);
        co_return;
    }
    // What it showed is gone.
    if (dialog)
        dialog->close();
    // Uses the coroutine's own copy of the document, as the dialog that held the report may
    // already be closed.
    co_await offerToMoveLeftPieces(document);
}

// Whether the document's batches are a bill of material elsewhere; none when that cannot be
// read (the user is told).
QCoro::Task<std::optional<bool>> checkUsedAsBillOfMaterial(QString docId)
{
    // Keeps three answers apart: true blocks the delete, false lets it go on to the question, and
    // none means unknown. Returning false on an error would let a document be deleted unchecked.
    try {
        QCoro::Task<bool> checking = DocumentDeletion::isUsedAsBillOfMaterial(docId);
        co_return co_await std::move(checking);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "The batches of document" << docId << "cannot be checked:" << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<void> deleteInventory(ReportInfo info, QPointer<QDialog> dialog)
{
    // One question per Delete, and none once the details dialog has been closed.
    static rx::OneOpening question;
    // The gate is static, so it is shared by all details dialogs and not kept per document. The
    // check runs first, and its answer is then passed to the second function, which either shows a
    // message and stops or asks for confirmation.
    QCoro::Task<void> asked = question.open(
        nav::askingScreen(), [id = info.doc.id] { return checkUsedAsBillOfMaterial(id); },
        [document = info.doc, dialog](std::optional<bool> used) {
            // Tested before the value is read, as dereferencing an empty optional is undefined
            // behaviour.
            if (!used) {
                GetViews::showSnackBar(DocumentDeletion::failed);
                return;
            }
            if (*used) {
                GetViews::showSnackBar(DocumentDeletion::usedAsBillOfMaterial);
                return;
            }
            GetViews::confirmationDialog(DocumentDeletion::confirmTitle, DocumentDeletion::confirmText,
                                         [document, dialog](bool yes) {
                                             if (yes)
                                                 deleteConfirmed(document, dialog);
                                         });
        });
    co_await std::move(asked);
}

// The document's report, or none when it is missing, deleted or cannot be read.
QCoro::Task<std::optional<ReportInfo>> readDocument(QString docId)
{
    try {
        // The document is looked up first, and the report is built only if it exists. An exception
        // from either step is logged and falls through to the empty result at the end, so the
        // caller has no error of its own to handle.
        const std::optional<inventory_doc_info> document = co_await InventoryDB::instance().getInventoryDoc(docId);
        if (document) {
            QCoro::Task<std::optional<ReportInfo>> reading = Utils::getDocumentReportData(docId);
            co_return co_await std::move(reading);
        }
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "Document" << docId << "cannot be read:" << error.what();
    }
    co_return std::nullopt;
}

HkDialog* build(const ReportInfo& info)
{
    const bool mayDelete = PermissionsManager::checkModuleAccess(AccessLevel::delete_, ModuleKey::inventory);
    const bool mayEdit = PermissionsManager::checkModuleAccess(AccessLevel::update, ModuleKey::inventory);
    QWidget* window = QApplication::activeWindow();
    // Without an active window the sizes are worked out from 1366 by 768, which makes the dialog
    // 819 wide and at most 537 high on opening. The null window is then also passed on as the
    // parent.
    const QSize area = window ? window->size() : QSize(1366, 768);

    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->addWidget(header(info));
    auto* box = new QWidget(body);
    // The table area keeps this height however many lines there are, so a long document scrolls
    // inside the table and does not stretch the dialog.
    box->setFixedHeight(300);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->addWidget(itemsTable(info, box));
    column->addWidget(box);

    QList<QWidget*> actions;
    auto* close = GetViews::dialogButton(QStringLiteral("Close"), true);
    actions << close;
    // Without the right the button is not created at all, and the null pointer is what the later
    // checks go by when the action list is filled and the clicks are connected.
    QPushButton* remove = mayDelete ? GetViews::dialogButton(QStringLiteral("Delete"), false) : nullptr;
    QPushButton* edit = mayEdit ? GetViews::dialogButton(QStringLiteral("Edit"), false) : nullptr;
    if (remove)
        actions << remove;
    if (edit)
        actions << edit;
    auto* dialog = new HkDialog(QStringLiteral("Document Details"), body, actions, int(area.width() * 0.6),
                                int(area.height() * 0.7), window);
    dialog->setObjectName(QStringLiteral("DocumentDetails"));
    // The dialog is freed once it is closed, so code that runs on after a wait must not keep a
    // plain pointer to it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    if (remove) {
        // The task returned by deleteInventory is dropped on purpose: a QCoro task starts at once
        // and runs on without being held. That is why the report is copied and the dialog is
        // passed as a QPointer, which turns null when the dialog is destroyed.
        QObject::connect(remove, &QPushButton::clicked, dialog,
                         [info, dialog = QPointer<QDialog>(dialog)] { deleteInventory(info, dialog); });
    }
    if (edit) {
        // A plain pointer is enough here, because the dialog is also the connection's context and
        // the handler cannot be called after it is gone.
        QObject::connect(edit, &QPushButton::clicked, dialog, [document = info.doc, dialog] {
            nav::openPageOverDialog(dialog, [document] { openEditor(document); });
        });
    }
    // A short document opens only as high as its content needs, while a taller one is held to 70
    // percent of the window's height.
    dialog->resize(int(area.width() * 0.6), std::min(int(area.height() * 0.7), dialog->sizeHint().height()));
    return dialog;
}

} // namespace

namespace DocumentDetailsDialog {

QCoro::Task<HkDialog*> getDialog(QString docId)
{
    // Every list that shows documents opens them here: one opening at a time.
    static rx::OneOpening opening;
    // The gate is static, so it covers calls from anywhere in the program, whichever document they
    // ask for. The reading function runs first and its result goes to the second one, where a null
    // return means that nothing was opened.
    QCoro::Task<HkDialog*> opened = opening.openShown<HkDialog>(
        nav::askingScreen(), [docId] { return readDocument(docId); },
        [](std::optional<ReportInfo> info) -> HkDialog* {
            if (!info) {
                GetViews::showTopMessage(QStringLiteral("Error"), notFound);
                return nullptr;
            }
            HkDialog* dialog = build(*info);
            // QDialog::open returns at once and does not wait for the user, so the task can hand
            // the dialog over while it is still on screen.
            dialog->open();
            return dialog;
        });
    co_return co_await std::move(opened);
}

} // namespace DocumentDetailsDialog
