/*
 * Builds the stage-move page around one controller that the view owns: input in the widgets goes
 * to the controller, and changes in its observed values come back through listeners that redraw
 * the table, the title and the header fields. The widget handlers hold the controller weakly and
 * do nothing once it is gone. Which widgets exist depends on the kind of move, so the code that
 * fills them asks the controller the same questions as the constructor did. Hooks and listeners
 * are in place before the controller is started, so what it loads reaches the page.
 */
#include "inventory_states_view.h"

#include "app/modules/inventory/views/manual_product_entry.h"
#include "app/modules/inventory/views/move_date_field.h"
#include "app/modules/inventory/views/select_client.h"
#include "app/modules/inventory/views/stage_move_wiring.h"
#include "app/utils/capital_formatter.h"
#include "app/widgets/hk_app_bar.h"
#include "app/widgets/hk_layout.h"
#include "app/widgets/busy_button.h"
#include "app/widgets/focus_next.h"
#include "app/widgets/footed_page.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/row_table_view.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Must equal the place of the remove column in the list built by columns(): Sr is 0, Product Name
// 1, and so on to 5. The fixed width and the click handler both go by this number, so a column
// added before it shifts it.
constexpr int removeColumn = 5;
const QString titlePrefix = QStringLiteral("Move Stock to ");
// The least height of the table: a few rows, however small the window.
constexpr int leastTableHeight = 150;

using Shown = InventoryStatesView::ShownRow;

QList<nav::TableColumn<Shown>> columns(const std::shared_ptr<InventoryStatesController>& controller, bool editing)
{
    using Column = nav::TableColumn<Shown>;
    // The table model is a child of the view, and children are destroyed after the view's own
    // members. A weak pointer lets a cell asked for in that gap come out empty instead of keeping
    // the controller alive.
    const std::weak_ptr<InventoryStatesController> weak = controller;
    Column sr{QStringLiteral("Sr"), [](const Shown& s) { return QString::number(s.position); }};
    Column product{QStringLiteral("Product Name"), [](const Shown& s) { return s.row.productName; }};
    product.toolTip = [](const Shown& s) { return s.row.productName; };
    Column code{QStringLiteral("Batch Number"), [](const Shown& s) { return s.row.pieceCode; }};
    Column current{QStringLiteral("Current Stage"), [](const Shown& s) { return s.row.currentStageName; }};
    // The target is the same for the whole table, so it is read from the controller when the cell
    // is asked for and not stored in the row. A changed name therefore needs the table redrawn,
    // which the targetName listener does.
    Column target{QStringLiteral("Move to Stage"), [weak](const Shown&) {
                      const auto c = weak.lock();
                      return c ? c->targetName() : QString();
                  }};
    // In an edit the column stays but is blank, so the column numbers are the same in both modes.
    Column remove{QString(), [editing](const Shown&) { return editing ? QString() : QStringLiteral("✕"); }};
    remove.toolTip = [editing](const Shown&) { return editing ? QString() : QStringLiteral("Remove"); };
    remove.alignment = Qt::AlignCenter;
    QList<Column> all{sr, product, code, current, target, remove};
    // The rows keep the controller's order, which is what the Sr numbers count.
    for (Column& c : all)
        c.sortable = false;
    return all;
}

// The label doubles as the object name, which is what field() searches by. Changing a label here
// changes the key its callers must use.
QLineEdit* textField(const QString& label, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(label);
    edit->setPlaceholderText(label);
    edit->setToolTip(label);
    return edit;
}

} // namespace

InventoryStatesView::InventoryStatesView(StageMoveArgs args, QWidget* parent)
    : QWidget(parent),
      m_controller(std::make_shared<InventoryStatesController>(std::move(args))),
      m_scanner(new QLineEdit()),
      m_note(textField(QStringLiteral("Note"), nullptr)),
      m_close(new QPushButton(QStringLiteral("Close"))),
      m_save(new QPushButton(QStringLiteral("Save")))
{
    setObjectName(QStringLiteral("InventoryStatesView"));
    const std::shared_ptr<InventoryStatesController>& c = m_controller;
    const std::weak_ptr<InventoryStatesController> weak = c;
    // The piece code serves as the identity of a row; the position would not do, as it changes
    // when an earlier row is removed.
    m_rows = new nav::RowTableModel<ShownRow>(
        columns(c, c->isEdit()), [](const ShownRow& s) { return s.row.pieceCode; }, this);

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);

    m_scanner->setObjectName(QStringLiteral("Batch Number"));
    m_scanner->setPlaceholderText(QStringLiteral("Batch Number"));
    m_scanner->setEnabled(!c->isEdit());
    auto* scanRow = new QHBoxLayout();
    scanRow->addWidget(m_scanner, 1);
    // Codes picked with the "+" button go through the same addCode() as scanned ones, so both ways
    // of entry meet the same checks.
    if (c->isDispatch()) {
        auto* plus = new ManualProductEntry(c->rows, [weak](const QString& code) {
            if (const auto alive = weak.lock())
                alive->addCode(code);
        });
        plus->setEnabled(!c->isEdit());
        scanRow->addWidget(plus);
    }
    column->addLayout(scanRow);

    auto* dateRow = new QHBoxLayout();
    m_date = new MoveDateField(c->date, MoveDateField::handlersFor(weak));
    dateRow->addWidget(m_date, 1);
    // The customer field and the four number fields stay null when there is no document.
    // showHeader() uses them after asking hasDocument() alone, so that answer must not change
    // during the life of the view.
    if (c->hasDocument()) {
        m_customer = new SelectCustomer([weak](const client_info& picked) {
            if (const auto alive = weak.lock())
                alive->setClient(picked);
        });
        auto* customerColumn = new QVBoxLayout();
        customerColumn->addWidget(new QLabel(QStringLiteral("Select Customer")));
        customerColumn->addWidget(m_customer);
        customerColumn->addStretch();
        dateRow->addLayout(customerColumn, 1);
    }
    column->addLayout(dateRow);

    if (c->hasDocument()) {
        auto* numbers = new QHBoxLayout();
        m_docNo = textField(QStringLiteral("Doc No"), nullptr);
        m_poNo = textField(QStringLiteral("PO No"), nullptr);
        m_invoiceNo = textField(QStringLiteral("Invoice No"), nullptr);
        m_vehicleNo = textField(QStringLiteral("Vehicle No"), nullptr);
        m_vehicleNo->setValidator(new CapitalFormatter(m_vehicleNo));
        m_vehicleNo->installEventFilter(this);
        // Ties a field to a plain text member of the controller. It listens to textEdited, which
        // Qt sends for typing but not for setText(), so showHeader() can fill the fields without
        // writing back into the controller.
        const auto bind = [weak](QLineEdit* edit, QString InventoryStatesController::*text) {
            connect(edit, &QLineEdit::textEdited, edit, [weak, text](const QString& typed) {
                if (const auto alive = weak.lock())
                    (*alive).*text = typed;
            });
        };
        bind(m_docNo, &InventoryStatesController::docNo);
        bind(m_poNo, &InventoryStatesController::poNo);
        bind(m_invoiceNo, &InventoryStatesController::invoiceNo);
        // The formatter upper-cases before the edit signal, so the kept text is the shown one.
        bind(m_vehicleNo, &InventoryStatesController::vehicleNo);
        for (QLineEdit* edit : {m_docNo, m_poNo, m_invoiceNo, m_vehicleNo}) {
            enterMovesOn(edit);
            numbers->addWidget(edit);
        }
        column->addLayout(numbers);
    }
    connect(m_note, &QLineEdit::textEdited, this, [weak](const QString& typed) {
        if (const auto alive = weak.lock())
            alive->note = typed;
    });
    enterMovesOn(m_note);
    column->addWidget(m_note);

    m_table = new nav::RowTableView();
    m_table->setObjectName(QStringLiteral("stageMoveTable"));
    m_table->setRowModel(m_rows);
    QHeaderView* header = m_table->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 50);
    header->setSectionResizeMode(removeColumn, QHeaderView::Fixed);
    header->resizeSection(removeColumn, 50);
    nav::fitColumnsOrScroll(m_table);
    m_table->setMinimumHeight(leastTableHeight);
    column->addWidget(m_table, 1);
    // sourceRow() turns the clicked line into an index of the model's rows. showRows() fills those
    // in the order of the controller's list, so the same index names the piece to remove there.
    connect(m_table, &QTableView::clicked, this, [this, weak](const QModelIndex& index) {
        const auto alive = weak.lock();
        if (alive && index.column() == removeColumn)
            alive->removeRow(m_table->sourceRow(index.row()));
    });

    m_close->setAutoDefault(false);
    m_save->setAutoDefault(false);
    m_close->setProperty("outlined", true);
    connect(m_close, &QPushButton::clicked, this, [] { nav::Navigator::instance().back(); });
    // The result of save() is dropped here; the button learns of the running save through the
    // state given to showBusy() below.
    connect(m_save, &QPushButton::clicked, this, [weak] {
        if (const auto alive = weak.lock())
            (void)alive->save();
    });
    if (const auto alive = weak.lock())
        showBusy(m_save, alive->saving.running());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The table takes the height the fields leave; in a window too small for its least height
    // the page scrolls above the actions, which stay in view.
    auto* page = new FootedPage(content, {m_close, m_save});
    page->scrollArea()->setObjectName(QStringLiteral("stageMoveScroll"));
    m_frame = new HKLayout(page, titlePrefix);
    layout->addWidget(m_frame);

    StageMoveWiring::commitCodes(m_scanner, [weak](const QString& code) {
        if (const auto alive = weak.lock())
            alive->addCode(code);
    });
    // The controller is shared through controller() and can outlive the page, so the hook it keeps
    // holds the field by a guarded pointer. In an edit the scanner is disabled and is left without
    // focus.
    QPointer<QLineEdit> scanner = m_scanner;
    c->scannerDone = [scanner] {
        if (scanner && scanner->isEnabled())
            scanner->setFocus();
    };
    StageMoveWiring::installHooks(*c, this);

    c->rows.listen(this, [this] { showRows(); });
    // The frame is built with the bare prefix as its title; the stage name is added here when the
    // controller sets it. The rows are redrawn too, as each shows the target.
    c->targetName.listen(this, [this] {
        m_frame->appBar()->setTitle(titlePrefix + m_controller->targetName());
        showRows();
    });
    // The document numbers and the note are plain strings that announce nothing themselves, so the
    // controller signals a change of them through this one value.
    c->headerRevision.listen(this, [this] { showHeader(); });
    c->clientName.listen(this, [this] {
        if (m_customer)
            m_customer->setText(m_controller->clientName());
    });
    // Shows what the controller holds from the outset. start() comes last, when the listeners
    // above can pick up its changes.
    showHeader();
    // The field takes the focus once the page is shown.
    QTimer::singleShot(0, m_scanner, [scanner = m_scanner] { scanner->setFocus(); });
    (void)c->start();
}

// The factory keeps its own copy of the arguments for building the page. The title is worked out
// from the target stage alone, so it is known before a view exists.
void InventoryStatesView::open(StageMoveArgs args, nav::Placement placement)
{
    nav::Navigator::instance().open(
        placement, [args] { return new InventoryStatesView(args); },
        titlePrefix + StageName::displayName(args.target));
}

// Gives null for a field this kind of move does not have, such as "Doc No" without a document. The
// scanner is found too, under "Batch Number".
QLineEdit* InventoryStatesView::field(const QString& label) const
{
    return findChild<QLineEdit*>(label);
}

// Rebuilds the whole list and numbers it from 1, so the numbers never have gaps: with the second
// of three pieces removed, the third becomes number 2.
void InventoryStatesView::showRows()
{
    QList<ShownRow> shown;
    shown.reserve(m_controller->rows.size());
    int position = 0;
    for (const StockActionRowData& row : m_controller->rows.values())
        shown.append({++position, row});
    m_rows->setRows(shown);
}

void InventoryStatesView::showHeader()
{
    const InventoryStatesController& c = *m_controller;
    m_date->refresh();
    m_note->setText(c.note);
    if (!c.hasDocument())
        return;
    m_docNo->setText(c.docNo);
    m_poNo->setText(c.poNo);
    m_invoiceNo->setText(c.invoiceNo);
    m_vehicleNo->setText(c.vehicleNo);
    m_customer->setText(c.clientName());
}

// The selection waits for the event loop because the mouse press that brings the focus is handled
// after FocusIn and would place the cursor, undoing it. The event itself is passed on as usual.
bool InventoryStatesView::eventFilter(QObject* watched, QEvent* event)
{
    // A tap on the vehicle number selects all of it, so that a new number replaces it.
    if (watched == m_vehicleNo && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, m_vehicleNo, [edit = m_vehicleNo] { edit->selectAll(); });
    return QWidget::eventFilter(watched, event);
}

// No value means that no question is put. Otherwise the question is made from the number of pieces
// listed.
std::optional<nav::LeaveCheck::Question> InventoryStatesView::unsavedWork() const
{
    // A new Dispatch entry is kept while unsaved and offered back; an edit starts from saved rows.
    if (m_controller->keepsUnsavedEntry() || m_controller->isEdit())
        return std::nullopt;
    return StageMoveWiring::leaveQuestion(m_controller->rows.size());
}
