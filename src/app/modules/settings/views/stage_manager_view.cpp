/*
 * Runs the department dialog on top of a controller that holds both lists, the selected type and
 * the input for a new department. getDialog() loads the data first, because body() reads the write
 * right and the lists while it builds the widgets. Dragging, keys and delete buttons all pass row
 * numbers to the controller, and its listeners redraw the rows through showList() and the switch
 * through showSegments(). Adding uses a second dialog over the first. Saving closes the main
 * dialog only when it succeeds, and pointers are checked again after waits because the view can go
 * meanwhile.
 */
#include "stage_manager_view.h"

#include "app/modules/settings/controllers/settings_access.h"
#include "app/modules/settings/views/manager_dialog.h"
#include "app/modules/settings/views/segment_toggle.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "platform/sql/store_problem.h"
#include "app/domain/log_categories.h"

#include <QComboBox>
#include <QCoroSignal>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ctrl+Up / Ctrl+Down move the current row, Delete removes it.
class DepartmentKeys : public QObject {
public:
    // The list is the parent and so deletes this filter, which is why the caller keeps no pointer
    // to it.
    DepartmentKeys(QListWidget* list, std::function<void(int, int)> move, std::function<void(int)> remove)
        : QObject(list), m_list(list), m_move(std::move(move)), m_remove(std::move(remove))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const int row = m_list->currentRow();
        // Without a current row there is nothing to move or remove, and the key goes on to the
        // list.
        if (row < 0)
            return false;
        if (key->modifiers() & Qt::ControlModifier) {
            if (key->key() == Qt::Key_Up && row > 0) {
                m_move(row, row - 1);
                return true;
            }
            if (key->key() == Qt::Key_Down && row + 1 < m_list->count()) {
                // The target is the row to insert before, counted while the moved row is still in
                // place, as in Qt's rowsMoved. Moving row 2 down by one therefore means 4, since 3
                // would leave it where it is; moving it up means 1.
                m_move(row, row + 2);
                return true;
            }
        }
        if (key->key() == Qt::Key_Delete) {
            m_remove(row);
            return true;
        }
        return false;
    }

private:
    QListWidget* m_list;
    std::function<void(int, int)> m_move;
    std::function<void(int)> m_remove;
};

} // namespace

StageManagerView::StageManagerView() : m_controller(std::make_unique<StageManagerController>())
{
}

QCoro::Task<void> StageManagerView::open()
{
    return ManagerDialog::openOnce<StageManagerView>();
}

QCoro::Task<void> StageManagerView::getDialog()
{
    // The view may be deleted while this coroutine waits, so members may be touched after the
    // dialog closes only if this pointer is still set.
    QPointer<StageManagerView> self = this;
    QCoro::Task<bool> loading = ManagerDialog::loaded(
        this, [this] { return m_controller->load(); }, QStringLiteral("The departments"));
    // A failed load ends the task here, before any dialog is made.
    if (const bool loaded = co_await std::move(loading); !loaded)
        co_return;
    m_dialog = ManagerDialog::create(
        QStringLiteral("Department Manager"), body(), m_controller->canWrite,
        {{QStringLiteral("Add"), [this] { openAddDialog(); }}, {QStringLiteral("Save"), [this] { onSave(); }}});
    if (m_controller->unreadable)
        GetViews::showSnackBar(*m_controller->unreadable);
    QCoro::Task<void> shown = ManagerDialog::showUntilClosed(m_dialog, m_list);
    co_await std::move(shown);
    // The add dialog may still be open when the main one closes, and is closed along with it.
    if (self && m_addDialog)
        m_addDialog->close();
    // The controller leaves the listeners when this object goes.
}

QWidget* StageManagerView::body()
{
    const ManagerDialog::Body body =
        ManagerDialog::body(m_controller->canWrite, nullptr, true, false, m_controller->selectedType);
    m_segments = body.types;

    m_list = new QListWidget(body.widget);
    m_list->setObjectName(QStringLiteral("departments"));
    m_list->setFixedSize(450, 440);
    // Without the right to write, the list gets neither dragging nor the key handler and is only
    // shown.
    if (m_controller->canWrite) {
        m_list->setDragDropMode(QAbstractItemView::InternalMove);
        m_list->setDefaultDropAction(Qt::MoveAction);
        // The drop is applied to the controller's list once the view has finished with it.
        connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int from, int, const QModelIndex&, int drop) {
                    QTimer::singleShot(0, this, [this, from, drop] { m_controller->move(from, drop); });
                });
        new DepartmentKeys(
            m_list,
            [this](int from, int drop) {
                m_controller->move(from, drop);
                // A row moved down lands one below its drop number, because taking it out shifts
                // the later rows up: from 2 with drop 4 it ends at 3. A row moved up ends at the
                // drop number itself.
                m_list->setCurrentRow(from < drop ? drop - 1 : drop);
            },
            [this](int row) {
                m_controller->removeAt(row);
                // The selection stays at the same number, on the row that followed. After the last
                // of three rows is removed, min(2, 1) selects row 1; an empty list gives -1, which
                // is no selection.
                m_list->setCurrentRow(qMin(row, m_list->count() - 1));
            });
    }
    body.column->addWidget(m_list, 0, Qt::AlignHCenter);

    m_controller->saleList.listen(m_list, [this] { showList(); });
    m_controller->purchaseList.listen(m_list, [this] { showList(); });
    m_controller->selectedType.listen(m_list, [this] {
        showSegments();
        showList();
    });
    m_controller->saleIndicator.listen(m_list, [this] { showSegments(); });
    m_controller->purchaseIndicator.listen(m_list, [this] { showSegments(); });
    showSegments();
    showList();
    return body.widget;
}

void StageManagerView::showSegments()
{
    // setSelected() on the switch does not call its select callback, so showing the controller's
    // type here cannot start another change of type.
    m_segments->setSelected(m_controller->selectedType() == StageType::sales ? 0 : 1);
    m_segments->setSyncAction(0, m_controller->saleIndicator());
    m_segments->setSyncAction(1, m_controller->purchaseIndicator());
}

void StageManagerView::showList()
{
    // Read before clear(), which drops the current row. It is put back by number, not by
    // department, and only if the new list still has that many rows.
    const int current = m_list->currentRow();
    m_list->clear();
    const bool wide = m_list->window()->width() > 600;
    const QList<StageEntry>& entries = m_controller->selectedList().values();
    for (int i = 0; i < entries.size(); ++i) {
        const StageEntry& entry = entries.at(i);
        auto* item = new QListWidgetItem(m_list);
        auto* row = new QWidget();
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 4, wide ? 30 : 6, 4);
        if (!wide)
            line->addWidget(new QLabel(QStringLiteral("≡"), row));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        texts->addWidget(new QLabel(entry.name, row));
        texts->addWidget(new QLabel(StageName::displayName(entry.stage), row));
        line->addLayout(texts, 1);
        auto* remove = ManagerDialog::deleteButton(row, m_controller->canWrite);
        line->addWidget(remove);
        item->setData(Qt::AccessibleTextRole, entry.name);
        // The list sizes a row by its item, not by the widget set on it, so the widget's hint has
        // to be copied over.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
        // The captured index stays right because the rows are made anew, with new indexes, when
        // the shown list changes.
        connect(remove, &QToolButton::clicked, this, [this, i] { m_controller->removeAt(i); });
    }
    if (current >= 0 && current < m_list->count())
        m_list->setCurrentRow(current);
}

void StageManagerView::openAddDialog()
{
    // One add dialog at a time; the pointer clears itself once that dialog is deleted.
    if (m_addDialog)
        return;
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    auto* stages = new QComboBox(body);
    stages->setObjectName(QStringLiteral("stage"));
    stages->setAccessibleName(QStringLiteral("Stage"));
    stages->setPlaceholderText(QStringLiteral("Stage"));
    const QList<Stages>& offered = InventoryStages().getPreDefinedSatageList(m_controller->selectedType());
    for (Stages stage : offered)
        stages->addItem(StageName::displayName(stage), enumIndex(stage));
    // Shows what the controller holds, with -1 for no choice, which brings back the placeholder.
    // The list of stages is captured by value because the handlers outlive this function.
    const auto showChosen = [this, stages, offered] {
        const std::optional<Stages> chosen = m_controller->chosenStage();
        stages->setCurrentIndex(chosen ? int(offered.indexOf(*chosen)) : -1);
    };
    showChosen();
    // activated() comes only from the user's choice, so setting the index in showChosen() does not
    // run this again. After a refusal the box returns to the stage the controller kept.
    connect(stages, &QComboBox::activated, this, [this, stages, offered, showChosen](int index) {
        if (const std::optional<QString> refused = m_controller->chooseStage(offered.at(index)))
            GetViews::showSnackBar(*refused);
        showChosen();
        Q_UNUSED(stages);
    });
    column->addWidget(stages);
    auto* name = new FormLineEdit(m_controller->stageName, QStringLiteral("Stage Name"), body);
    name->setOnSubmit([this] { addDepartment(); });
    column->addWidget(name);
    QWidget::setTabOrder(stages, name->lineEdit());

    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* add = GetViews::dialogButton(QStringLiteral("Add"), false);
    m_addDialog = new HkDialog(QStringLiteral("Add Department"), body, {cancel, add}, 500, 600, m_dialog);
    // Deletion on close empties m_addDialog, which is what allows the next "Add" to open a new
    // dialog.
    m_addDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_controller->clearAddInput();
        m_addDialog->reject();
    });
    connect(add, &QPushButton::clicked, this, [this] { addDepartment(); });
    m_addDialog->resize(400, 260);
    m_addDialog->open();
    name->lineEdit()->setFocus();
}

// Serves both the "Add" button and Enter in the name field. A refusal leaves the dialog open with
// its input so that it can be corrected.
void StageManagerView::addDepartment()
{
    if (const std::optional<QString> refused = m_controller->addDepartment()) {
        GetViews::showSnackBar(*refused);
        return;
    }
    if (m_addDialog)
        m_addDialog->accept();
}

QCoro::Task<void> StageManagerView::onSave()
{
    QPointer<StageManagerView> self = this;
    try {
        const std::optional<QString> refused = co_await m_controller->save();
        // The view can be deleted while the save is running; then no message is shown and no
        // member is touched.
        if (!self)
            co_return;
        if (refused) {
            GetViews::showSnackBar(*refused);
            co_return;
        }
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "The departments cannot be saved:" << error.what();
        // The dialog stays open with what was entered, for another try once the cause is mended.
        if (self)
            GetViews::showSnackBar(sql::storeProblemOr(error, QStringLiteral("The departments could not be saved")));
        co_return;
    }
    // Read before the dialog closes: this view goes with it.
    const QString told = m_controller->replacedOnServer.value_or(StageManagerController::stagesSaved);
    // Accepting ends the wait in getDialog().
    if (m_dialog)
        m_dialog->accept();
    GetViews::showSnackBar(told);
}
