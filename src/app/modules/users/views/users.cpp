/*
 * Shows the users in a table with edit and delete buttons, under a bar that leads back. A stack
 * holds a spinner, a failure text and the table; showState picks one by the controller's loading
 * state, and _usersTable refills the rows when the list changes. The constructor registers both as
 * listeners and runs each once, to take up what the controller already holds. The buttons do not
 * touch the table: edits go to CreateUserDialog and deletes to the controller, and the changed
 * list comes back through the listener.
 */
#include "users.h"

#include "app/modules/users/controllers/users_controller.h"
#include "app/modules/users/views/create_user_dialog.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_app_bar.h"
#include "platform/navigation/navigator.h"
#include "platform/state/registry.h"
#include "platform/widgets/row_table_view.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The Actions cells have no text; the column only gives _usersTable a place for its buttons. It
// has to stay fourth, because that method addresses it as column 3.
QList<nav::TableColumn<UserInfo>> userColumns()
{
    nav::TableColumn<UserInfo> actions{QStringLiteral("Actions"), [](const UserInfo&) { return QString(); }};
    actions.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return {{QStringLiteral("Name"), [](const UserInfo& u) { return u.name; }},
            {QStringLiteral("Username"), [](const UserInfo& u) { return u.username; }},
            {QStringLiteral("Phone Number"), [](const UserInfo& u) { return u.contactNo; }},
            actions};
}

} // namespace

// m_controller is used below without a null test, so the registry must hold a UsersController
// before the page is made. The widgets created without a parent get one when their layouts are
// installed on the page.
Users::Users(QWidget* parent)
    : QWidget(parent),
      m_controller(rx::Registry::instance().find<UsersController>()),
      m_states(new QStackedLayout),
      m_failed(new QLabel(QStringLiteral("Please connect to internet"))),
      m_rows(new nav::RowTableModel<UserInfo>(
          userColumns(), [](const UserInfo& u) { return u.id; }, this)),
      m_table(new nav::RowTableView()),
      m_create(new QPushButton(QStringLiteral("Create New User")))
{
    setObjectName(QStringLiteral("Users"));
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Users"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(20);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch();
    m_create->setAutoDefault(false);
    header->addWidget(m_create);
    column->addLayout(header);
    column->addLayout(m_states, 1);

    auto* loading = new QWidget();
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* spinner = new BusyIndicator(loading);
    spinner->setStyleSheet(QStringLiteral("color: black;"));
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    // Added first, because showState fetches the spinner's page as widget 0.
    m_states->addWidget(loading);
    m_failed->setAlignment(Qt::AlignCenter);
    m_states->addWidget(m_failed);
    m_table->setObjectName(QStringLiteral("usersTable"));
    m_table->setRowModel(m_rows);
    m_table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: #eeeeee; font-weight: bold; }"));
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_states->addWidget(m_table);

    // The page of its own that the settings page opens: the app bar over the list, no drawer;
    // the bar's leading button leads back.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new HKAppBar(QStringLiteral("Users"), this);
    QToolButton* back = bar->menuButton();
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->show();
    connect(back, &QToolButton::clicked, this, [] { nav::Navigator::instance().back(); });
    bar->setFixedHeight(HKAppBar::barHeight);
    layout->addWidget(bar);
    layout->addWidget(content, 1);

    // Without a user the editor opens empty and creates one.
    connect(m_create, &QPushButton::clicked, this, [] { CreateUserDialog::open(std::nullopt); });
    m_controller->loadingType.listen(this, [this] { showState(); });
    m_controller->users.listen(this, [this] { _usersTable(); });
    showState();
    _usersTable();
}

// The failure text while that page is in front, otherwise an empty string.
QString Users::bodyText() const
{
    return m_states->currentWidget() == m_failed ? m_failed->text() : QString();
}

void Users::showState()
{
    const LoadingType state = m_controller->loadingType();
    // Creating a user is offered only once the list has loaded, not during a load or after a
    // failed one.
    m_create->setVisible(state == LoadingType::loaded);
    // A state other than inLoad and faild shows the table. The cast gives label and table a common
    // type, which the conditional needs.
    m_states->setCurrentWidget(state == LoadingType::inLoad      ? m_states->widget(0)
                                   : state == LoadingType::faild ? m_failed
                                                                 : static_cast<QWidget*>(m_table));
    fitColumns();
}

void Users::fitColumns()
{
    // Narrow windows scroll the table sideways too.
    m_table->horizontalHeader()->setSectionResizeMode(width() > 600 ? QHeaderView::Stretch
                                                                    : QHeaderView::ResizeToContents);
}

void Users::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The new width may have crossed the 600 limit in either direction.
    fitColumns();
}

void Users::_usersTable()
{
    m_rows->setRows(m_controller->users.values());
    // The edit and delete buttons of each row, made again with the rows.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        // r counts rows as the table shows them, which need not be the model's order, so sourceRow
        // translates it before the user is read.
        const UserInfo& user = m_rows->row(m_table->sourceRow(r));
        auto* actions = new QWidget();
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch();
        auto* edit = new QToolButton(actions);
        edit->setText(QStringLiteral("✎"));
        edit->setAccessibleName(QStringLiteral("edit"));
        auto* remove = new QToolButton(actions);
        remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
        remove->setAccessibleName(QStringLiteral("delete"));
        row->addWidget(edit);
        row->addWidget(remove);
        // The view takes ownership of the widget placed on the cell.
        m_table->setIndexWidget(m_table->model()->index(r, 3), actions);
        // The lambda keeps its own copy of the user, since the reference may point into rows that
        // the next refill replaces.
        connect(edit, &QToolButton::clicked, this, [user] { CreateUserDialog::open(user); });
        // Held weakly, so a button or an open question does not keep the controller alive; if it
        // is gone when the answer comes, nothing is deleted.
        const std::weak_ptr<UsersController> controller = m_controller;
        connect(remove, &QToolButton::clicked, this, [user, controller] {
            GetViews::confirmationDialog(QStringLiteral("Delete User"),
                                         QStringLiteral("Are you sure you want to delete this user?"),
                                         [user, controller](bool yes) {
                                             if (const auto alive = controller.lock(); yes && alive)
                                                 alive->deleteUser(user);
                                         });
        });
    }
}

// The timer is bound to the page and lapses if the page is deleted first; its copy of the shared
// pointer keeps the controller alive until ready has been called.
void Users::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the first frame.
    QTimer::singleShot(0, this, [controller = m_controller] { controller->ready(); });
}
