/*
 * Shows the categories of one type in a modal dialog and lets the user add or delete them. Loading
 * comes first; only then are the list and the type switch built and the dialog shown, and the
 * opening task ends when that dialog closes. The controller owns the data: its two observables
 * trigger a full rebuild of the rows, so adding and deleting change the controller and leave the
 * list widget to follow. Both actions wait on other dialogs or checks and look again whether this
 * object still exists before using it.
 */
#include "category_manager.h"

#include "app/modules/settings/controllers/settings_access.h"
#include "app/modules/settings/views/manager_dialog.h"
#include "app/modules/settings/views/segment_toggle.h"
#include "app/modules/settings/views/sync_state_icon.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/screens.h"
#include "app/domain/log_categories.h"

#include <QCoroSignal>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

CategoryManager::CategoryManager() : m_controller(std::make_unique<CategoryManagerController>())
{
}

QCoro::Task<void> CategoryManager::open()
{
    return ManagerDialog::openOnce<CategoryManager>();
}

QCoro::Task<void> CategoryManager::getDialog()
{
    QCoro::Task<bool> loading = ManagerDialog::loaded(
        this, [this] { return m_controller->load(); }, QStringLiteral("The categories"));
    // A failed load ends here, before any widget is made.
    if (const bool loaded = co_await std::move(loading); !loaded)
        co_return;
    const ManagerDialog::Body body =
        ManagerDialog::body(m_controller->canWrite, nullptr, false, true, m_controller->shownType);
    m_segments = body.types;
    m_list = new QListWidget(body.widget);
    m_list->setObjectName(QStringLiteral("categories"));
    body.column->addWidget(m_list, 1);
    // The listeners are tied to the list widget, not to this object. The direct call below them
    // does the first fill from the data already loaded.
    m_controller->categoryList.listen(m_list, [this] { showList(); });
    m_controller->shownType.listen(m_list, [this] { showList(); });
    showList();

    m_dialog = ManagerDialog::create(QStringLiteral("Product Category"), body.widget, m_controller->canWrite,
                                     {{QStringLiteral("Add Category"), [this] { addCategory(); }}});
    QCoro::Task<void> shown = ManagerDialog::showUntilClosed(m_dialog, m_list);
    co_await std::move(shown);
}

void CategoryManager::showList()
{
    // Clearing drops the old rows together with their item widgets, so the rebuild starts from
    // nothing.
    m_list->clear();
    for (const category_info& category : m_controller->shownCategories()) {
        auto* item = new QListWidgetItem(m_list);
        // The name is kept in the accessible role because the row widget already draws it; item
        // text would be painted under that widget.
        item->setData(Qt::AccessibleTextRole, category.name);
        auto* row = new QWidget();
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 2, 6, 2);
        line->addWidget(new SyncStateIcon(category.action, row));
        line->addWidget(new QLabel(category.name, row), 1);
        auto* remove = ManagerDialog::deleteButton(row, m_controller->canWrite);
        line->addWidget(remove);
        // The list does not measure item widgets itself, so the hint is taken once the row has all
        // its parts.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
        // The category is captured by copy: the loop reference is gone when the click comes.
        connect(remove, &QToolButton::clicked, this, [this, category] { _onCategoryDelete(category); });
    }
}

QCoro::Task<void> CategoryManager::addCategory()
{
    if (!m_controller->canWrite) {
        GetViews::showSnackBar(SettingsAccess::refusal);
        co_return;
    }
    QPointer<CategoryManager> self = this;
    const std::optional<category_info> added = co_await Screens::ask(AddCategoryRequest{m_controller->shownType()});
    if (self && added)
        m_controller->appendAdded(*added);
}

QCoro::Task<void> CategoryManager::_onCategoryDelete(category_info category)
{
    QPointer<CategoryManager> self = this;
    std::optional<QString> refused;
    try {
        // A value is the reason for refusing, shown to the user; nullopt lets the question go
        // ahead.
        refused = co_await m_controller->checkDeletable(category.id);
    } catch (const std::exception& error) {
        qCWarning(lcSettings).noquote() << "The category's use cannot be checked:" << error.what();
        co_return;
    }
    if (!self)
        co_return;
    if (refused) {
        GetViews::showSnackBar(*refused);
        co_return;
    }
    // The answer comes after this coroutine has ended, hence the guarded pointer and the copied
    // id.
    GetViews::confirmationDialog(QStringLiteral("Category"), QStringLiteral("Do you want to delete this category?"),
                                 [self, id = category.id](bool yes) {
                                     if (yes && self)
                                         self->m_controller->deleteCategory(id);
                                 });
}
