/*
 * Shows a register of customers or suppliers with a search, a type switch and edit and delete
 * buttons in the rows. Input from the search and the switch only sets values on the controller;
 * the listeners set up in the constructor then call showType(), showRows() or showRights(), which
 * read the controller and redraw. The constructor also calls these three once for the first state.
 * Each view registers its own controller under a random id, so two open registers keep separate
 * searches and types. Loading waits until the view is shown.
 */
#include "clients_view.h"

#include "app/modules/clients/controllers/client_texts.h"
#include "app/modules/clients/controllers/clients_controller.h"
#include "app/modules/clients/views/add_client.h"
#include "app/modules/clients/views/client_details.h"
#include "app/utils/utils.h"
#include "app/widgets/busy_indicator.h"
#include "app/widgets/hk_layout.h"
#include "app/widgets/register_bar.h"
#include "app/widgets/sync_sign.h"
#include "platform/state/registry.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/row_table_view.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Must match the place of "Action" in columns(): Name is 0, Phone 1, Email 2, City 3, GSTIN 4 and
// Action 5. That column has no text, because addRowActions() puts widgets into its cells.
constexpr int actionColumn = 5;

// The dash stands for a missing value only; an empty text that is present stays empty.
QString orDash(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("-");
}

QList<nav::TableColumn<client_info>> columns()
{
    using Column = nav::TableColumn<client_info>;
    Column name{QStringLiteral("Name"), [](const client_info& c) { return c.name; }};
    // Only the icon and the tool tip are taken from the sync column, so the sign stands with the
    // name and needs no column of its own.
    const auto sign = SyncSign::column<client_info>([](const client_info& c) { return ActionTypes(c.action); });
    name.icon = sign.icon;
    name.toolTip = sign.toolTip;
    // The pointer to member lets one function make all four optional columns, each reading its own
    // field.
    const auto optional = [](const QString& header, std::optional<QString> client_info::*field) {
        return Column{header, [field](const client_info& c) { return orDash(c.*field); }};
    };
    return {name,
            optional(QStringLiteral("Phone"), &client_info::phone),
            optional(QStringLiteral("Email"), &client_info::email),
            optional(QStringLiteral("City"), &client_info::city),
            optional(QStringLiteral("GSTIN"), &client_info::gstin),
            Column{QStringLiteral("Action"), [](const client_info&) { return QString(); }}};
}

} // namespace

// The bar, the stack and the table are made without a parent and get one when they are added to
// the layouts and the stack below.
ClientsView::ClientsView(ClientType type, QWidget* parent)
    : QWidget(parent),
      m_bar(new RegisterBar(830,
                            {{QStringLiteral("Customer"), int(ClientType::customer)},
                             {QStringLiteral("Supplier"), int(ClientType::supplier)}})),
      m_body(new QStackedWidget()),
      m_rows(new nav::RowTableModel<client_info>(
          columns(), [](const client_info& c) { return c.id; }, this)),
      m_table(new nav::RowTableView())
{
    setObjectName(QStringLiteral("ClientsView"));
    m_controller =
        rx::Registry::instance().put(std::make_shared<ClientsController>(type), Utils::generateRandomString());

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    searchField()->setObjectName(QStringLiteral("clientSearch"));
    addButton()->setObjectName(QStringLiteral("addClient"));
    column->addWidget(m_bar);

    auto* loading = new QWidget();
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new BusyIndicator(loading), 0, Qt::AlignCenter);
    // The order of these additions sets the page numbers that showRights() uses: the busy sign is
    // page 0, the table page 1.
    m_body->addWidget(loading);
    m_table->setObjectName(QStringLiteral("clientsTable"));
    m_table->setRowModel(m_rows);
    QHeaderView* header = m_table->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    nav::fitColumnsOrScroll(m_table);
    m_body->addWidget(m_table);
    column->addWidget(m_body, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HKLayout(content, QStringLiteral("Supliers/Customers")));

    // The input handlers hold the controller weakly, so a connection does not keep it alive; once
    // it is gone, they do nothing.
    const std::weak_ptr<ClientsController> controller = m_controller;
    // textEdited is sent for the user's typing, not when code sets the text.
    connect(searchField(), &QLineEdit::textEdited, this, [controller](const QString& text) {
        if (const auto alive = controller.lock())
            alive->searchTerm.set(text);
    });
    // The segments were given the int values of ClientType as ids, which is why the cast back is
    // valid.
    connect(m_bar->segments(), &QButtonGroup::idClicked, this, [controller](int id) {
        if (const auto alive = controller.lock())
            alive->clientType.set(ClientType(id));
    });
    // The result is not used here: a saved client reaches the table through the controller's list,
    // which follows the database.
    connect(addButton(), &QPushButton::clicked, this, [controller] {
        if (const auto alive = controller.lock())
            AddClient::getDialog(std::nullopt, alive->clientType());
    });
    connect(m_table, &nav::RowTableView::rowActivated, this, [](const QString& id) { ClientDetails::getDialog(id); });
    // The loaded list holds both types, so a switch needs no new read. The words around the table
    // and its rows both depend on the type and are redrawn.
    m_controller->clientType.listen(this, [this] {
        showType();
        showRows();
    });
    m_controller->clients.listen(this, [this] { showRows(); });
    m_controller->searchTerm.listen(this, [this] { showRows(); });
    m_controller->isLoading.listen(this, [this] { showRights(); });
    showType();
    showRows();
    showRights();
}

QLineEdit* ClientsView::searchField() const
{
    return m_bar->search();
}

QPushButton* ClientsView::addButton() const
{
    return m_bar->addButton();
}

QPushButton* ClientsView::segment(ClientType type) const
{
    return m_bar->segment(int(type));
}

void ClientsView::showType()
{
    const ClientType type = m_controller->clientType();
    // Checking the button from code does not send idClicked, so this does not set the type again.
    segment(type)->setChecked(true);
    searchField()->setPlaceholderText(QStringLiteral("Search ") + ClientTexts::typeName(type));
    addButton()->setText(ClientTexts::editorTitle(type));
}

// Runs once in the constructor and again when isLoading changes, so a changed right shows at the
// next of these. Without the read right the whole body is hidden, the busy sign included.
void ClientsView::showRights()
{
    addButton()->setVisible(ClientsController::canCreate());
    m_body->setVisible(ClientsController::canRead());
    m_body->setCurrentIndex(m_controller->isLoading() ? 0 : 1);
}

void ClientsView::showRows()
{
    m_rows->setRows(m_controller->shownClients());
    // The buttons belong to the rows just replaced and carry their ids, so they are made anew
    // after each change.
    addRowActions();
}

void ClientsView::addRowActions()
{
    // Rights are read as the rows are drawn.
    const bool mayEdit = ClientsController::canUpdate();
    const bool mayDelete = ClientsController::canDelete();
    const std::weak_ptr<ClientsController> controller = m_controller;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        // `r` is a row of the table's own model, used again for setIndexWidget() below, while
        // m_rows needs the row that sourceRow() gives for it.
        const client_info& client = m_rows->row(m_table->sourceRow(r));
        auto* actions = new QWidget();
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 0, 0);
        if (mayEdit) {
            auto* edit = new QToolButton(actions);
            edit->setText(QStringLiteral("✎"));
            edit->setAccessibleName(QStringLiteral("edit"));
            row->addWidget(edit);
            // The id is copied, since `client` is a reference that ends with this pass of the loop
            // while the button stays.
            connect(edit, &QToolButton::clicked, this, [id = client.id, controller] {
                // The table holds only clients of the selected type, so that type is also the one
                // of the client being edited.
                if (const auto alive = controller.lock())
                    AddClient::getDialog(id, alive->clientType());
            });
        }
        if (mayDelete) {
            auto* remove = new QToolButton(actions);
            remove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
            remove->setAccessibleName(QStringLiteral("delete"));
            row->addWidget(remove);
            connect(remove, &QToolButton::clicked, this, [id = client.id, controller] {
                if (const auto alive = controller.lock())
                    alive->onClientDelete(id);
            });
        }
        // The stretch takes the spare room and keeps the buttons on the left; with neither right
        // it stands alone.
        row->addStretch();
        // The table takes ownership of the widget here, so nothing else has to delete it.
        m_table->setIndexWidget(m_table->model()->index(r, actionColumn), actions);
    }
}

// The delayed call holds the controller strongly, so it is still alive when the call comes. With
// the view as the timer's context, the call is dropped if the view is deleted first.
void ClientsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // After the first frame.
    QTimer::singleShot(0, this, [controller = m_controller] { controller->ready(); });
}
