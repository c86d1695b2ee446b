/*
 * Lets the user edit a product line's batch specifications in a modeless chain of coroutines: the
 * rows are loaded, a maker is built around them, its dialog is awaited and the answer is handed
 * back. The rows object is the one source of truth. Edits in a row's widgets write straight into
 * it, while adding, removing or dragging a row changes it first and then has the whole list view
 * built again from it. Because the view is thrown away so often, its handlers keep a schema's id
 * and not a row's position or address.
 */
#include "batch_maker.h"
#include "app/widgets/focus_next.h"

#include "app/database/models/batch_specificationschema_db.h"
#include "app/domain/extensions.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/pick_list_dialog.h"
#include "app/widgets/screens.h"
#include "platform/state/one_opening.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"
#include "platform/widgets/dialog_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

BatchMaker::BatchMaker(BatchMakerRows rows) : m_rows(std::move(rows))
{
}

// The opening gets three steps: a test whether the asking widget still lives, the load, and the
// run that shows the dialog. If the run never happens, the result keeps its initial empty value,
// which the caller can't tell from a dialog closed without "Okay".
QCoro::Task<std::optional<QList<batch_specification_info>>> BatchMaker::getDialog(DocProduct line, QWidget* parent)
{
    // The screen that asked may close while the rows load: the dialog then never opens. And
    // one maker at a time: a second press while the rows load opens no stale second one.
    static rx::OneOpening opening;
    const QPointer<QWidget> over = parent;
    // Kept apart from the guarded pointer, which is null both when no parent was given and when
    // the parent has since been destroyed. Without a parent the opening goes ahead; with one that
    // has died it does not.
    const bool asked = parent != nullptr;
    // Lives in this coroutine's frame and is filled through a pointer by the run, so the opening
    // has to be awaited before this function returns.
    std::optional<QList<batch_specification_info>> result;
    QCoro::Task<void> made = opening.open(
        rx::Owner([over, asked] { return !asked || over; }),
        [line = std::move(line)] { return BatchMakerRows::load(line); },
        [&result, over](BatchMakerRows rows) { return run(std::move(rows), over, &result); });
    co_await std::move(made);
    co_return result;
}

QCoro::Task<void> BatchMaker::run(BatchMakerRows rows, QPointer<QWidget> over,
                                  std::optional<QList<batch_specification_info>>* result)
{
    // The maker has no parent, so nothing else deletes it: it must last until its result has been
    // copied out below, and is then released at the end of this function.
    auto* maker = new BatchMaker(std::move(rows));
    maker->build(over);
    // The dialog is a child of the window below it and can be destroyed with that window during
    // the wait, so it is held by a guarded pointer and tested again before it is released.
    QPointer<HkDialog> dialog = maker->m_dialog;
    dialog->open();
    co_await nav::dialogFinished(dialog);
    *result = maker->m_result;
    if (dialog)
        dialog->deleteLater();
    maker->deleteLater();
}

// Creates the widgets, connects them and fills the list for the first time. The list and the empty
// label must exist before the first fill, which uses both.
void BatchMaker::build(QWidget* parent)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* select = new QPushButton(QStringLiteral("Select Batch Specification"), body);
    select->setAutoDefault(false);
    column->addWidget(select);
    m_list = new QListWidget(body);
    m_list->setObjectName(QStringLiteral("BatchSpecRows"));
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setMaximumSize(800, 410);
    m_list->setMinimumHeight(200);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(m_list, 1);
    m_empty = new QLabel(QStringLiteral("No batch specifications added yet"), body);
    static_cast<QLabel*>(m_empty)->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);
    auto* okay = new QPushButton(QStringLiteral("Okay"), body);
    okay->setAutoDefault(false);
    column->addWidget(okay);

    QWidget* top = parent ? parent->window() : QApplication::activeWindow();
    m_dialog = new HkDialog(QStringLiteral("Batch Specifications"), body, {}, 500, 600, top);
    m_dialog->setObjectName(QStringLiteral("BatchMaker"));
    connect(select, &QPushButton::clicked, this, [this] { openSelectBatchSpec(); });
    connect(okay, &QPushButton::clicked, this, [this] {
        // Set before the dialog is accepted, since the waiting run reads it once the dialog has
        // finished. This is the sole place that sets it, so closing by another way leaves it
        // empty.
        m_result = m_rows.okay();
        m_dialog->accept();
    });
    // A drop moves the row in the list (which shows no rows of type none); the rows follow, then
    // the view is built again.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
                // Qt gives the destination as the gap before which the row lands, counted while
                // the row is still in its old place. Dragging row 0 below row 2 reports 3, and the
                // row ends at 2 once its old place has closed up. Dragging row 3 above row 1
                // reports 1, which needs no correction.
                m_rows.moveShownRow(start, destination > start ? destination - 1 : destination);
                // Waits for the event loop, because the list is still in the middle of its move
                // when it sends this signal and must not be cleared under it. With the maker as
                // context, the call is dropped if the maker is gone by then.
                QTimer::singleShot(0, this, [this] { getBatchSpecs(); });
            });
    getBatchSpecs();
    select->setFocus();
}

// Discards the items with their widgets and makes new ones from the rows, so a value survives only
// if its handler has stored it in the rows. Rows that are not to be shown are skipped but stay in
// the data, which is why a position in the list is not an index into the rows.
void BatchMaker::getBatchSpecs()
{
    m_list->clear();
    int shown = 0;
    for (qsizetype index = 0; index < m_rows.rows.size(); ++index) {
        CustomBatchOption& row = m_rows.rows[index];
        if (!row.isShown())
            continue;
        ++shown;
        auto* item = new QListWidgetItem(m_list);
        auto* cell = new QWidget;
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(4, 2, 4, 2);
        auto* tick = new QCheckBox(cell);
        // Set before the handler is connected, so that filling the view does not write back into
        // the rows.
        tick->setChecked(row.selected);
        tick->setAccessibleName(row.name);
        line->addWidget(tick);
        // Copied for the handlers, which outlive this pass; the reference to the row would dangle
        // as soon as the rows are changed.
        const QString schemaId = row.schemaId;
        // Rows are found by schema at each change: a drop may have moved them meanwhile.
        const auto rowOf = [this, schemaId]() -> CustomBatchOption* {
            for (CustomBatchOption& r : m_rows.rows)
                if (r.schemaId == schemaId)
                    return &r;
            return nullptr;
        };
        connect(tick, &QCheckBox::toggled, this, [rowOf](bool on) {
            if (CustomBatchOption* r = rowOf())
                r->selected = on;
        });
        if (row.type == enumIndex(BatchSpecType::string)) {
            auto* field = new QLineEdit(row.text, cell);
            field->setObjectName(row.name);
            field->setPlaceholderText(row.name);
            field->setAccessibleName(row.name);
            // This signal comes from the user's typing alone, not from text set by code.
            connect(field, &QLineEdit::textEdited, this, [rowOf](const QString& text) {
                if (CustomBatchOption* r = rowOf())
                    r->text = text;
            });
            enterMovesOn(field);
            // The schema's name stays above the field once it holds a value, as its label.
            auto* labelled = new QVBoxLayout;
            labelled->setSpacing(0);
            auto* caption = new QLabel(row.name, cell);
            caption->setObjectName(QStringLiteral("fieldCaption"));
            caption->setBuddy(field);
            labelled->addWidget(caption);
            labelled->addWidget(field);
            line->addLayout(labelled, 1);
        } else {
            auto* menu = new QComboBox(cell);
            menu->setObjectName(row.name);
            menu->setPlaceholderText(row.name);
            menu->setAccessibleName(row.name);
            menu->addItems(row.options);
            // A stored value that is no longer among the options gives -1, just like no value, so
            // the placeholder shows. As the handler is connected afterwards, the stored value
            // itself stays until the user picks another.
            menu->setCurrentIndex(row.chosenValue ? int(row.options.indexOf(*row.chosenValue)) : -1);
            connect(menu, &QComboBox::currentTextChanged, this, [rowOf, menu](const QString& text) {
                if (CustomBatchOption* r = rowOf()) {
                    // The index tells a real choice from none, as the text alone could not: no
                    // selection also reports an empty text.
                    r->chosenValue = menu->currentIndex() < 0 ? std::nullopt : std::optional<QString>(text);
                    r->text = text;
                }
            });
            line->addWidget(menu, 1);
        }
        auto* remove = new QToolButton(cell);
        remove->setObjectName(QStringLiteral("deleteRow"));
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(QStringLiteral("Remove"));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [this, schemaId] {
            // The index is looked up at the click, because earlier removals and drops shift it.
            for (qsizetype i = 0; i < m_rows.rows.size(); ++i) {
                if (m_rows.rows[i].schemaId == schemaId) {
                    deleteSchemaBtn(i);
                    return;
                }
            }
        });
        line->addWidget(remove);
        // A list item does not take its size from the widget set on it, so the row's height has to
        // be passed on by hand.
        item->setSizeHint(cell->sizeHint());
        m_list->setItemWidget(item, cell);
    }
    m_list->setVisible(shown > 0);
    m_empty->setVisible(shown == 0);
    // The list appears with the first row: the dialog grows to show it.
    if (m_dialog && m_dialog->isVisible())
        m_dialog->fitToBody();
}

// Takes the row out at once, whatever follows. A default schema ends there. For another one the
// database is asked whether it is in use, and only an unused one leads to the question whether to
// delete the schema itself; answering no leaves the schema stored, but the row stays removed.
void BatchMaker::deleteSchemaBtn(qsizetype index)
{
    if (index < 0 || index >= m_rows.rows.size())
        return;
    const batch_specification_schema_info schema = m_rows.removeRow(index);
    // Deferred: the row's own button goes with the rebuilt view.
    QTimer::singleShot(0, this, [this] { getBatchSpecs(); });
    if (schema.isdefualt)
        return;
    const QString id = schema.id;
    (void)rx::runThenCallback(
        BatchSpecificationschemaDB::instance().isSchemaUsed(id), rx::Owner(this),
        [id](bool used) {
            if (used)
                return;
            GetViews::confirmationDialog(
                QStringLiteral("Delete schema"), QStringLiteral("Do you want to delete this schema?"), [id](bool yes) {
                    if (yes)
                        rx::runLogged(BatchSpecificationschemaDB::instance().markBatchSpecificationSchemaDeleted(id),
                                      rx::LogError{lcInventory, "delete schema:"});
                });
        },
        rx::LogError{lcInventory, "schema in use:"});
}

PickListDialog* BatchMaker::openSelectBatchSpec()
{
    // The result of the latest search, shared by the two callbacks below: the picker reports a
    // choice as an index, which has a meaning only in the list it was last given.
    auto shown = std::make_shared<QList<batch_specification_schema_info>>();
    // The callbacks are written before the picker exists, so they share this holder, which is
    // filled after its construction. It turns null when the closed picker deletes itself.
    auto picker = std::make_shared<QPointer<PickListDialog>>();
    auto* created = new PickListDialog(
        QStringLiteral("Select Batch Specification"), QStringLiteral("Search Batch Specifications"),
        [this, shown](const QString& term) {
            *shown = m_rows.offeredMatching(term);
            QList<PickListEntry> entries;
            for (const batch_specification_schema_info& schema : std::as_const(*shown))
                entries.append(PickListEntry{BatchMakerRows::entryText(schema), {}, std::nullopt});
            return entries;
        },
        [this, shown, picker](int index) {
            // Taken as a copy, since another search would replace the list it comes from.
            const batch_specification_schema_info schema = shown->at(index);
            if (*picker)
                (*picker)->accept();
            // Refused when the schema already has a row; the picker is closed by then, and the
            // user gets a message instead of a second row.
            if (!m_rows.addRowFor(schema)) {
                GetViews::showSnackBar(BatchMakerRows::alreadyAdded);
                return;
            }
            getBatchSpecs();
        },
        QStringLiteral("Add Batch Specification"), [this, picker] { (void)addSchema(*picker); }, m_dialog);
    *picker = created;
    created->cancelButton()->setText(QStringLiteral("Close"));
    created->setAttribute(Qt::WA_DeleteOnClose);
    created->open();
    created->search()->setFocus();
    Q_EMIT pickerShown(created);
    return created;
}

QCoro::Task<void> BatchMaker::addSchema(QPointer<PickListDialog> picker)
{
    // Taken before the first suspension, as the maker may be deleted while the user is still
    // describing the schema. No member may be touched afterwards until this has been tested.
    QPointer<BatchMaker> self = this;
    const std::optional<BatchSpecsPrefWithProductType> described =
        co_await Screens::ask(BatchSpecificationSchemaRequest{m_rows.productType()});
    if (!self || !described)
        co_return;
    // The row is added and shown first and the schema is stored in the background, so the user
    // does not wait for the database. A failed store is logged and does not take the row back.
    const batch_specification_schema_info schema = m_rows.addNewSchema(*described);
    getBatchSpecs();
    rx::runLogged(BatchSpecificationschemaDB::instance().upsertBatchSpecificationSchema(schema),
                  rx::LogError{lcInventory, "store schema:"});
    if (picker)
        picker->refresh();
}
