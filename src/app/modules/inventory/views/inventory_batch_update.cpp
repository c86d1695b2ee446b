/*
 * Shows a list of batches with their current and new stages and passes what the user does to a
 * BatchUpdateController. The controller holds the rows, stage options, date and note; the widget
 * itself keeps little more than the number of the page shown. Control goes round in a loop: a
 * signal calls the controller, the controller changes its observable values, and the listeners
 * redraw the table and drop-downs. The constructor therefore connects and draws everything before
 * it calls start. Rows are shown a page at a time, so a row's place on screen has to be turned
 * into its place in the full list before the controller is called.
 */
#include "inventory_batch_update.h"

#include "app/modules/inventory/views/move_date_field.h"
#include "app/modules/inventory/views/stage_move_wiring.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/hk_layout.h"
#include "app/widgets/busy_button.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/row_table_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Both numbers are positions in the list that columns() returns, where the new status is fifth and
// the cross is last. Reordering that list without changing these would put the drop-downs, or the
// click that removes a row, on another column.
constexpr int statusColumn = 4;
constexpr int updateRemoveColumn = 5;
const QString title = QStringLiteral("Update Inventory Batch");

using UpdateRow = InventoryBatchUpdate::ShownRow;

QList<nav::TableColumn<UpdateRow>> columns()
{
    using Column = nav::TableColumn<UpdateRow>;
    // The position counts through the whole list and not just the page, so the numbering carries
    // on from one page to the next.
    Column sr{QStringLiteral("Sr"), [](const UpdateRow& s) { return QString::number(s.position); }};
    Column product{QStringLiteral("Product Name"), [](const UpdateRow& s) { return s.row.productName; }};
    product.toolTip = [](const UpdateRow& s) { return s.row.productName; };
    Column code{QStringLiteral("Batch Number"), [](const UpdateRow& s) { return s.row.pieceCode; }};
    Column current{QStringLiteral("Current Status"), [](const UpdateRow& s) { return s.row.currentStageName; }};
    // The drop-down stands over it; the text is what a reader of the model sees.
    Column target{QStringLiteral("New Status"), [](const UpdateRow& s) { return s.row.targetStageName; }};
    Column remove{QString(), [](const UpdateRow&) { return QStringLiteral("✕"); }};
    remove.toolTip = [](const UpdateRow&) { return QStringLiteral("Remove"); };
    remove.alignment = Qt::AlignCenter;
    QList<Column> all{sr, product, code, current, target, remove};
    // Sorting is off because showRows sets each drop-down on a row by number and ties it to a
    // place in the controller's list. A view that reordered its rows would break that match.
    for (Column& c : all)
        c.sortable = false;
    return all;
}

} // namespace

InventoryBatchUpdate::InventoryBatchUpdate(BatchUpdateArgs args, QWidget* parent)
    : QWidget(parent),
      m_controller(std::make_shared<BatchUpdateController>(std::move(args))),
      m_modes(new QButtonGroup(this)),
      m_scanner(new QLineEdit()),
      m_moveAll(new QComboBox()),
      m_body(new QStackedWidget()),
      m_rows(new nav::RowTableModel<ShownRow>(
          columns(), [](const ShownRow& s) { return s.row.pieceCode; }, this)),
      m_table(new nav::RowTableView()),
      m_pageText(new QLabel()),
      m_previous(new QPushButton(QStringLiteral("‹"))),
      m_next(new QPushButton(QStringLiteral("›"))),
      m_note(new QLineEdit()),
      m_update(new QPushButton(QStringLiteral("Update")))
{
    setObjectName(QStringLiteral("InventoryBatchUpdate"));
    const std::shared_ptr<BatchUpdateController>& c = m_controller;
    // The input handlers hold this weak pointer and lock it at each event. A connection thus does
    // not keep the controller alive, and a signal that comes too late does nothing.
    const std::weak_ptr<BatchUpdateController> weak = c;

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);

    auto* scanLine = new QWidget();
    auto* scanRow = new QHBoxLayout(scanLine);
    scanRow->setContentsMargins(0, 0, 0, 0);
    // The mode's number doubles as the button's id, so idClicked can hand it straight to the
    // controller. Neither button is checked here; that follows below from the controller's current
    // mode.
    for (const auto& [mode, text] : {std::pair{int(BatchUpdateController::one), QStringLiteral("One")},
                                     std::pair{int(BatchUpdateController::all), QStringLiteral("All")}}) {
        auto* radio = new QRadioButton(text);
        m_modes->addButton(radio, mode);
        scanRow->addWidget(radio);
    }
    m_scanner->setObjectName(QStringLiteral("Batch Number"));
    m_scanner->setPlaceholderText(QStringLiteral("Batch Number"));
    scanRow->addWidget(m_scanner, 1);
    // Hides the One and All buttons together with the field, as all three sit on this line.
    scanLine->setVisible(c->showsScanner());
    column->addWidget(scanLine);

    auto* dateRow = new QHBoxLayout();
    m_date = new MoveDateField(c->date, MoveDateField::handlersFor(weak));
    dateRow->addWidget(m_date, 1);
    m_moveAll->setObjectName(QStringLiteral("Move all to"));
    m_moveAll->setToolTip(QStringLiteral("Move all to"));
    m_moveAll->setFixedWidth(200);
    m_moveAll->setVisible(c->showsMoveAll());
    auto* moveAllColumn = new QVBoxLayout();
    auto* moveAllLabel = new QLabel(QStringLiteral("Move all to"));
    moveAllLabel->setVisible(c->showsMoveAll());
    moveAllColumn->addWidget(moveAllLabel);
    moveAllColumn->addWidget(m_moveAll);
    moveAllColumn->addStretch();
    dateRow->addLayout(moveAllColumn);
    column->addLayout(dateRow);

    auto* busy = new QWidget();
    auto* busyColumn = new QVBoxLayout(busy);
    busyColumn->addWidget(new BusyIndicator(busy), 0, Qt::AlignCenter);
    // Being added first makes the busy page index 0 and the table page index 1. The listener on
    // codes.busy switches by these numbers, so the two must be added in this order.
    m_body->addWidget(busy);
    auto* tablePage = new QWidget();
    auto* tableColumn = new QVBoxLayout(tablePage);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    m_table->setObjectName(QStringLiteral("batchUpdateTable"));
    m_table->setRowModel(m_rows);
    m_table->verticalHeader()->setDefaultSectionSize(60);
    QHeaderView* header = m_table->horizontalHeader();
    for (int fixed : {0, updateRemoveColumn}) {
        header->setSectionResizeMode(fixed, QHeaderView::Fixed);
        header->resizeSection(fixed, 50);
    }
    nav::fitColumnsOrScroll(m_table);
    tableColumn->addWidget(m_table, 1);
    auto* pager = new QHBoxLayout();
    pager->addStretch();
    m_previous->setObjectName(QStringLiteral("previousPage"));
    m_next->setObjectName(QStringLiteral("nextPage"));
    // Inside a dialog Qt makes push buttons auto-default, and Enter typed in the batch number or
    // note field could then press one of them. Cancel and Update are switched off below for the
    // same reason.
    for (QPushButton* b : {m_previous, m_next})
        b->setAutoDefault(false);
    pager->addWidget(m_previous);
    pager->addWidget(m_pageText);
    pager->addWidget(m_next);
    tableColumn->addLayout(pager);
    m_body->addWidget(tablePage);
    m_body->setCurrentIndex(1);
    column->addWidget(m_body, 1);

    m_note->setObjectName(QStringLiteral("Note"));
    m_note->setPlaceholderText(QStringLiteral("Note"));
    column->addWidget(m_note);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setProperty("outlined", true);
    cancel->setAutoDefault(false);
    m_update->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(m_update);
    buttons->addStretch();
    column->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HKLayout(content, title));

    // idClicked comes only from a user's click. The setChecked call in the mode listener does not
    // raise it, so a change made by the controller does not come back here.
    connect(m_modes, &QButtonGroup::idClicked, this, [weak](int mode) {
        if (const auto alive = weak.lock())
            alive->pieceSelectMode.set(mode);
    });
    StageMoveWiring::commitCodes(m_scanner, [weak](const QString& code) {
        if (const auto alive = weak.lock())
            alive->addCode(code);
    });
    connect(m_note, &QLineEdit::textEdited, this, [weak](const QString& text) {
        if (const auto alive = weak.lock())
            alive->note = text;
    });
    // The drop-down is filled in the order of targetOptions, so its index picks the stage
    // directly. The range check covers an index that no longer fits the controller's present list.
    connect(m_moveAll, &QComboBox::activated, this, [this, weak](int index) {
        const auto alive = weak.lock();
        if (alive && index >= 0 && index < alive->targetOptions.size())
            (void)alive->updateAllStages(alive->targetOptions.at(index).stage);
    });
    // Only a click on the cross removes a row. The view's row is first mapped to the model's row,
    // then the rows of the earlier pages are added: if a page held 10 rows, row 3 on the second
    // page (m_page 1) would be row 13 of the list.
    connect(m_table, &QTableView::clicked, this, [this, weak](const QModelIndex& index) {
        const auto alive = weak.lock();
        if (alive && index.column() == updateRemoveColumn)
            alive->removeRow(m_table->sourceRow(index.row()) + qsizetype(m_page) * pageRows);
    });
    // No check for the ends is needed here, since showPage holds the number within the existing
    // pages.
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(cancel, &QPushButton::clicked, this, [] { nav::Navigator::instance().back(); });
    connect(m_update, &QPushButton::clicked, this, [weak] {
        if (const auto alive = weak.lock())
            alive->onUpdate();
    });
    showBusy(m_update, c->updating.running());

    QPointer<QLineEdit> scanner = m_scanner;
    // The controller stores this callback, so the field is held through a QPointer and a call
    // after the field is destroyed does nothing. A hidden field is passed over, as it could not
    // take typed codes.
    c->scannerDone = [scanner](bool focus) {
        if (scanner && focus && scanner->isVisible())
            scanner->setFocus();
    };
    StageMoveWiring::installHooks(*c, this);
    c->rows.listen(this, [this] { showRows(); });
    // The drop-downs in the rows are built from these same options, so the table has to be redrawn
    // along with the "Move all to" list.
    c->targetOptions.listen(this, [this] {
        showOptions();
        showRows();
    });
    c->moveAllStage.listen(this, [this] { showOptions(); });
    c->pieceSelectMode.listen(this, [this] {
        if (QAbstractButton* b = m_modes->button(m_controller->pieceSelectMode()))
            b->setChecked(true);
    });
    c->codes.busy.listen(this, [this] { m_body->setCurrentIndex(m_controller->codes.busy() ? 0 : 1); });
    if (QAbstractButton* b = m_modes->button(c->pieceSelectMode()))
        b->setChecked(true);
    // Draws the controller's present state before start is called; later changes come in through
    // the listeners above.
    showOptions();
    showRows();
    // The field takes the focus once the page is shown.
    QTimer::singleShot(0, m_scanner, [scanner = m_scanner] { scanner->setFocus(); });
    (void)c->start();
}

void InventoryBatchUpdate::open(BatchUpdateArgs args, nav::Placement placement)
{
    // The page is built inside the function given to the navigator. The arguments are copied into
    // it and copied again for the page, so the function does not depend on the caller's variables.
    nav::Navigator::instance().open(
        placement, [args] { return new InventoryBatchUpdate(args); }, title);
}

QPushButton* InventoryBatchUpdate::modeButton(int mode) const
{
    return qobject_cast<QPushButton*>(m_modes->button(mode));
}

QComboBox* InventoryBatchUpdate::newStatus(int shownRow) const
{
    // The row counts from 0 on the page shown, not in the whole list, and a row that is not shown
    // gives null. Each showRows call sets new drop-downs and the view deletes those they replace,
    // so the pointer should not be kept across a redraw.
    return qobject_cast<QComboBox*>(m_table->indexWidget(m_table->model()->index(shownRow, statusColumn)));
}

void InventoryBatchUpdate::showOptions()
{
    // Clearing and refilling changes the current index several times; the blocker keeps those
    // steps from going out as signals.
    const QSignalBlocker quiet(m_moveAll);
    m_moveAll->clear();
    for (const StageEntry& entry : m_controller->targetOptions.values())
        m_moveAll->addItem(entry.name);
    // Stays at -1, which leaves the drop-down without a selection, when no common stage is set or
    // when the set stage is not among the options.
    int chosen = -1;
    if (const std::optional<Stages> stage = m_controller->moveAllStage()) {
        const QList<StageEntry>& options = m_controller->targetOptions.values();
        for (int i = 0; i < options.size(); ++i)
            if (options.at(i).stage == *stage)
                chosen = i;
    }
    m_moveAll->setCurrentIndex(chosen);
}

void InventoryBatchUpdate::showPage(int page)
{
    const int total = int(m_controller->rows.size());
    // Rounds up, and counts an empty list as one page so that the clamp below has a valid range.
    // If a page held 10 rows, 21 rows would give (21 + 9) / 10 = 3 pages, numbered 0 to 2.
    const int pages = std::max(1, (total + pageRows - 1) / pageRows);
    m_page = std::clamp(page, 0, pages - 1);
    showRows();
}

void InventoryBatchUpdate::showRows()
{
    const QList<StockActionRowData>& all = m_controller->rows.values();
    const int total = int(all.size());
    const int pages = std::max(1, (total + pageRows - 1) / pageRows);
    // The list may have shrunk since the last draw. With pages of 10, removing the last of 21 rows
    // while page 2 is open leaves two pages, so the view falls back to page 1 and does not show an
    // empty one.
    m_page = std::clamp(m_page, 0, pages - 1);
    const int first = m_page * pageRows;
    QList<ShownRow> shown;
    for (int i = first; i < std::min(total, first + pageRows); ++i)
        shown.append({i + 1, all.at(i)});
    // The rows must be in the model before the drop-downs are set below, as these need valid
    // indexes. Each call builds a full new set of drop-downs for the page.
    m_rows->setRows(shown);
    // With pages of 10 and 21 rows, the last page reads "21-21 of 21"; an empty list shows no
    // text.
    m_pageText->setText(total == 0
                            ? QString()
                            : QStringLiteral("%1-%2 of %3").arg(first + 1).arg(first + int(shown.size())).arg(total));
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page < pages - 1);

    // One drop-down per shown row: every option by name, those the row cannot reach disabled.
    const std::weak_ptr<BatchUpdateController> weak = m_controller;
    // Each handler keeps this copy, so the number chosen in a drop-down is looked up in the list
    // that the drop-down was filled from, even if the controller's options change in the meantime.
    const QList<StageEntry> options = m_controller->targetOptions.values();
    for (int r = 0; r < shown.size(); ++r) {
        const StockActionRowData& row = shown.at(r).row;
        auto* box = new QComboBox();
        box->setObjectName(QStringLiteral("newStatus"));
        auto* items = new QStandardItemModel(box);
        for (const StageEntry& entry : options) {
            auto* item = new QStandardItem(entry.name);
            // A stage the row cannot take stays in the list, greyed out. Leaving it out would
            // shift the later entries, and the chosen number would no longer match its place in
            // options.
            item->setEnabled(m_controller->canChoose(row, entry.stage));
            items->appendRow(item);
        }
        box->setModel(items);
        // Seen when no entry is current, which happens when the row's target stage is not among
        // the options; the row then still shows the name of its target.
        box->setPlaceholderText(row.targetStageName);
        int current = -1;
        for (int i = 0; i < options.size(); ++i)
            if (options.at(i).stage == row.targetStage)
                current = i;
        box->setCurrentIndex(current);
        // The place in the controller's full list, fixed when the drop-down is made. It stays
        // right because a change to the rows calls showRows, which makes the drop-downs anew.
        const int index = first + r;
        connect(box, &QComboBox::activated, this, [weak, index, options](int chosen) {
            const auto alive = weak.lock();
            if (alive && chosen >= 0 && chosen < options.size())
                (void)alive->onStageSelected(index, options.at(chosen).stage);
        });
        m_table->setIndexWidget(m_table->model()->index(r, statusColumn), box);
    }
}

std::optional<nav::LeaveCheck::Question> InventoryBatchUpdate::unsavedWork() const
{
    // Passes on the number of rows in the whole list, not just those on the page shown.
    return StageMoveWiring::leaveQuestion(m_controller->rows.size());
}
