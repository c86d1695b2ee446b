/*
 * Shows the dialog that manages batch specification schemas, with the AutoBatchSpecs switches
 * above the list. getDialog loads the controller, builds the body and waits until the dialog
 * closes. showList rebuilds the rows when the schemas or the selected product type change. A
 * chosen row leads to editSchema and its delete button to confirmDelete; the controller does the
 * storing. The coroutines that wait on another dialog hold a QPointer, since the manager may be
 * gone when the answer comes.
 */
#include "batch_specs_manager.h"

#include "app/modules/settings/controllers/settings_access.h"
#include "app/modules/settings/views/add_batch_specification_schema.h"
#include "app/modules/settings/views/manager_dialog.h"
#include "app/modules/settings/views/segment_toggle.h"
#include "app/modules/settings/views/sync_state_icon.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/domain/log_categories.h"
#include "platform/widgets/item_choice.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A number that is neither of the two known types is shown as "None" and does not fail.
QString typeName(int type)
{
    if (type == enumIndex(BatchSpecType::string))
        return QStringLiteral("Text");
    if (type == enumIndex(BatchSpecType::array))
        return QStringLiteral("Options");
    return QStringLiteral("None");
}

} // namespace

BatchSpecsManager::BatchSpecsManager() : m_controller(std::make_unique<BatchSpecsManagerController>())
{
}

QCoro::Task<void> BatchSpecsManager::open()
{
    return ManagerDialog::openOnce<BatchSpecsManager>();
}

QWidget* BatchSpecsManager::switchesCard()
{
    auto* card = new QWidget();
    auto* grid = new QGridLayout(card);
    grid->addWidget(new QLabel(QStringLiteral("Item Code")), 0, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(QStringLiteral("Day of the Year")), 0, 2, Qt::AlignCenter);
    // Pointers to members let one loop build all four boxes and let each box tell setSwitch which
    // field it stands for.
    struct Row {
        QString title;
        bool AutoBatchSpecs::*code;
        bool AutoBatchSpecs::*day;
    };
    const Row rows[] = {
        {QStringLiteral("Sales/Production"), &AutoBatchSpecs::newBatchProductCode,
         &AutoBatchSpecs::newBatchFinancialDay},
        {QStringLiteral("Purchase"), &AutoBatchSpecs::inwardProductCode, &AutoBatchSpecs::inwardFinancialDay}};
    // Grid row 0 holds the headings and column 0 the titles, so the boxes start at row 1, column
    // 1; the Purchase box for the day sits at row 2, column 2.
    for (int r = 0; r < 2; ++r) {
        grid->addWidget(new QLabel(rows[r].title), r + 1, 0);
        int column = 1;
        for (bool AutoBatchSpecs::*field : {rows[r].code, rows[r].day}) {
            auto* box = new QCheckBox(card);
            // The box has no text of its own, so a screen reader gets the row and column together,
            // such as "Purchase / Item Code".
            box->setAccessibleName(rows[r].title + QStringLiteral(" / ")
                                   + (column == 1 ? QStringLiteral("Item Code") : QStringLiteral("Day of the Year")));
            box->setChecked(m_controller->autoSpecs().*field);
            box->setEnabled(m_controller->canWrite);
            // Connected after setChecked, so that showing the stored state does not count as a
            // change by the user.
            connect(box, &QCheckBox::toggled, this, [this, field](bool on) { m_controller->setSwitch(field, on); });
            grid->addWidget(box, r + 1, column++, Qt::AlignCenter);
            m_switches.append(box);
        }
    }
    return card;
}

QCoro::Task<void> BatchSpecsManager::getDialog()
{
    // Loading has to come first: the switches take their state from the controller once, when they
    // are built. If it fails, no dialog is made.
    QCoro::Task<bool> loading = ManagerDialog::loaded(
        this, [this] { return m_controller->load(); }, QStringLiteral("The batch specifications"));
    if (const bool loaded = co_await std::move(loading); !loaded)
        co_return;
    const ManagerDialog::Body body =
        ManagerDialog::body(m_controller->canWrite, switchesCard(), false, true, m_controller->selectedType);
    // showList picks the page by index, so the order of adding matters: 0 is the note, 1 the list.
    m_states = new QStackedLayout();
    auto* none = new QLabel(QStringLiteral("No Batch Specifications Added Yet"), body.widget);
    none->setAlignment(Qt::AlignCenter);
    m_states->addWidget(none);
    m_list = new QListWidget(body.widget);
    m_list->setObjectName(QStringLiteral("schemas"));
    m_states->addWidget(m_list);
    body.column->addLayout(m_states, 1);
    // The row is looked up by its id when chosen, because the schemas may have changed since the
    // item was made. An id no longer there does nothing.
    nav::onItemChosen(m_list, [this](const QModelIndex& index) {
        const QString id = index.data(Qt::UserRole).toString();
        for (const auto& row : m_controller->schemas.values())
            if (row.id == id) {
                editSchema(row);
                return;
            }
    });
    m_controller->schemas.listen(m_list, [this] { showList(); });
    m_controller->selectedType.listen(m_list, [this] { showList(); });
    showList();

    m_dialog = ManagerDialog::create(QStringLiteral("Batch Specifications"), body.widget, m_controller->canWrite,
                                     {{QStringLiteral("Add Batch Specifications"), [this] { addSchema(); }}});
    QCoro::Task<void> shown = ManagerDialog::showUntilClosed(m_dialog, nullptr);
    co_await std::move(shown);
}

void BatchSpecsManager::showList()
{
    m_states->setCurrentIndex(m_controller->schemas.isEmpty() ? 0 : 1);
    // The rows are built anew on each change, so a selection in the list does not survive one.
    m_list->clear();
    for (const batch_specification_schema_info& row : m_controller->shownSchemas()) {
        auto* item = new QListWidgetItem(m_list);
        // The visible name is a label in the row's widget and the item itself has no text, so
        // assistive tools get the name from here.
        item->setData(Qt::AccessibleTextRole, row.name);
        item->setData(Qt::UserRole, row.id);
        auto* widget = new QWidget();
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(6, 2, 6, 2);
        line->addWidget(new SyncStateIcon(row.action, widget));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        texts->addWidget(new QLabel(row.name, widget));
        texts->addWidget(new QLabel(typeName(row.type), widget));
        line->addLayout(texts, 1);
        auto* remove = ManagerDialog::deleteButton(widget, m_controller->canWrite);
        line->addWidget(remove);
        // The list does not size a row by the widget set on it; without this hint the two lines of
        // text would not fit.
        item->setSizeHint(widget->sizeHint());
        m_list->setItemWidget(item, widget);
        // The id is copied into the handler, because the loop's row no longer exists when the
        // button is clicked.
        connect(remove, &QToolButton::clicked, this, [this, id = row.id] { confirmDelete(id); });
    }
}

QCoro::Task<void> BatchSpecsManager::addSchema()
{
    QPointer<BatchSpecsManager> self = this;
    QCoro::Task<std::optional<BatchSpecsPrefWithProductType>> asking =
        AddBatchSpecificationSchema::ask(std::nullopt, m_controller->selectedType());
    const std::optional<BatchSpecsPrefWithProductType> result = co_await std::move(asking);
    // Cancelling gives no result, and a manager destroyed meanwhile has no controller left to
    // store with.
    if (!self || !result)
        co_return;
    // The coroutine is started from a button and nobody awaits it, so a failure has to be caught
    // and logged here.
    try {
        QCoro::Task<void> adding = m_controller->addSchema(*result);
        co_await std::move(adding);
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "The batch specification cannot be stored:" << error.what();
    }
}

// Takes the row by value: the coroutine waits several times, and the controller's list may be
// replaced in between.
QCoro::Task<void> BatchSpecsManager::editSchema(batch_specification_schema_info row)
{
    QPointer<BatchSpecsManager> self = this;
    QStringList options;
    try {
        // Unreadable options end the edit before the dialog opens, so saving cannot overwrite them
        // with an empty list.
        options = BatchSpecsForm::optionsFromJson(row.option);
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "A schema with unreadable options:" << error.what();
        co_return;
    }
    QCoro::Task<bool> checking = m_controller->isUsed(row.id);
    const bool used = co_await std::move(checking);
    if (!self)
        co_return;
    // The awaited task is named: GCC 12 mishandles temporaries inside a co_await expression.
    const QString whyNot = used ? BatchSpecsForm::inUse : SettingsAccess::refusal;
    // The schema can be edited only when it is unused and the user holds the right. If it is used
    // and the right is missing too, the message names the use. The id passed in comes back with
    // the result and tells the controller which schema to change.
    QCoro::Task<std::optional<BatchSpecsPrefWithProductType>> asking =
        AddBatchSpecificationSchema::ask(BatchSpecsPref{row.name, row.type, options, row.id},
                                         m_controller->selectedType(), !used && m_controller->canWrite, whyNot);
    const std::optional<BatchSpecsPrefWithProductType> result = co_await std::move(asking);
    if (!self || !result)
        co_return;
    try {
        QCoro::Task<void> editing = m_controller->editSchema(*result);
        co_await std::move(editing);
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "The batch specification cannot be stored:" << error.what();
    }
}

void BatchSpecsManager::confirmDelete(const QString& id)
{
    QPointer<BatchSpecsManager> self = this;
    GetViews::confirmationDialog(
        QStringLiteral("Batch Specification"), QStringLiteral("Do you want to delete this batch specification?"),
        [self, id](bool yes) {
            // The answer comes later through this callback, so the manager is tested again before
            // it is used.
            if (!yes || !self)
                return;
            // The pointer and the id are passed as parameters, not captured: a coroutine copies
            // its parameters into its own frame, while captures would vanish with this temporary
            // lambda at the first wait.
            [](QPointer<BatchSpecsManager> manager, QString deleted) -> QCoro::Task<void> {
                try {
                    // A refusal comes back as text and is shown to the user; a thrown error goes
                    // to the log instead.
                    const std::optional<QString> refused = co_await manager->controller().deleteSchema(deleted);
                    if (refused)
                        GetViews::showSnackBar(*refused);
                } catch (const std::exception& error) {
                    qCWarning(lcSettings).noquote() << "The batch specification cannot be deleted:" << error.what();
                }
            }(self, id);
        });
}
