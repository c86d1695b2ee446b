#include "category_manager.h"

#include "app/modules/settings/controllers/settings_access.h"
#include "app/modules/settings/views/manager_dialog.h"
#include "app/modules/settings/views/segment_toggle.h"
#include "app/modules/settings/views/sync_state_icon.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/widgets/screens.h"
#include "app/domain/log_categories.h"

#include <QApplication>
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

void CategoryManager::open()
{
    [](CategoryManager* opened) -> QCoro::Task<void> {
        co_await opened->getDialog();
        opened->deleteLater();
    }(new CategoryManager());
}

QCoro::Task<void> CategoryManager::getDialog()
{
    QPointer<CategoryManager> self = this;
    try {
        co_await m_controller->load();
    } catch (const std::exception& error) {
        ManagerDialog::loadFailed(QStringLiteral("The categories"), error);
        co_return;
    }
    if (!self)
        co_return;
    auto* body = new QWidget();
    auto* column = ManagerDialog::column(body, m_controller->canWrite);
    m_segments = new SegmentToggle(QStringLiteral("Sales"), QStringLiteral("Purchase"), false, body);
    m_segments->setMinimumWidth(250);
    m_segments->setFixedHeight(QApplication::activeWindow() && QApplication::activeWindow()->width() <= 600 ? 45 : 30);
    m_segments->setOnSelect(
        [this](int index) { m_controller->shownType.set(index == 0 ? ProductType::sales : ProductType::purchase); });
    column->addWidget(m_segments, 0, Qt::AlignHCenter);
    m_list = new QListWidget(body);
    m_list->setObjectName(QStringLiteral("categories"));
    column->addWidget(m_list, 1);
    m_controller->categoryList.listen(m_list, [this] { showList(); });
    m_controller->shownType.listen(m_list, [this] { showList(); });
    showList();

    auto* close = GetViews::dialogButton(QStringLiteral("Close"), true);
    auto* add = GetViews::dialogButton(QStringLiteral("Add Category"), false);
    add->setEnabled(m_controller->canWrite);
    m_dialog = ManagerDialog::create(QStringLiteral("Product Category"), body, close, {add});
    connect(add, &QPushButton::clicked, this, [this] { addCategory(); });
    QCoro::Task<void> shown = ManagerDialog::showUntilClosed(m_dialog, m_list);
    co_await std::move(shown);
}

void CategoryManager::showList()
{
    m_list->clear();
    for (const category_info& category : m_controller->shownCategories()) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::AccessibleTextRole, category.name);
        auto* row = new QWidget();
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 2, 6, 2);
        line->addWidget(new SyncStateIcon(category.action, row));
        line->addWidget(new QLabel(category.name, row), 1);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("deleteRow"));
        remove->setText(QStringLiteral("✕"));
        remove->setAccessibleName(QStringLiteral("delete"));
        remove->setEnabled(m_controller->canWrite);
        line->addWidget(remove);
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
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
    GetViews::confirmationDialog(QStringLiteral("Category"), QStringLiteral("Do you want to delete this category?"),
                                 [self, id = category.id](bool yes) {
                                     if (yes && self)
                                         self->m_controller->deleteCategory(id);
                                 });
}
