/*
 * Provides read-only fields whose text comes from picking a client in a searchable list. A click
 * or key starts selectClientDialog(), which reads the clients of the field's type and passes them
 * to open(). The picked client sets the text and goes to chosen(), where SelectClient stores it in
 * its controller and SelectCustomer calls its callback. The reading and the client editor are
 * awaited, so field and picker are held weakly and checked before use.
 */
#include "select_client.h"

#include "app/database/models/client_db.h"
#include "app/modules/inventory/controllers/add_doc_controller.h"
#include "app/widgets/focus_next.h"
#include "app/connection/user_access.h"
#include "app/widgets/pick_list_dialog.h"
#include "app/widgets/screens.h"
#include "app/domain/log_categories.h"

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

ClientPickerField::ClientPickerField(ClientType type, QWidget* parent) : QLineEdit(parent), m_type(type)
{
    const QString label =
        type == ClientType::supplier ? QStringLiteral("Select Supplier") : QStringLiteral("Select Customer");
    setObjectName(label);
    setReadOnly(true);
    setPlaceholderText(label);
    setAccessibleName(label);
    addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
}

bool ClientPickerField::event(QEvent* event)
{
    // Returning true ends the handling here, so Return does not go on to press a surrounding
    // dialog's default button. Other keys, such as Tab, keep their usual effect.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            (void)selectClientDialog();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        (void)selectClientDialog();
        return true;
    }
    return QLineEdit::event(event);
}

QCoro::Task<void> ClientPickerField::selectClientDialog()
{
    // One picker at a time: a second click or key while the clients are read, or while the
    // picker is open, asks for the same picker.
    if (m_opening || m_picker)
        co_return;
    m_opening = true;
    QPointer<ClientPickerField> self = this;
    // No value means the reading failed, and no picker opens. An empty list is a valid result and
    // still opens one.
    std::optional<QList<client_info>> clients;
    try {
        QCoro::Task<QList<client_info>> reading = ClientDB::instance().getClientsByType(m_type);
        clients = co_await std::move(reading);
    } catch (const std::exception& error) {
        qCWarning(lcInventory).noquote() << "clients for picker:" << error.what();
    }
    if (!self)
        co_return;
    // Reset after a failure too, otherwise the field would ignore every later click.
    m_opening = false;
    if (clients)
        open(std::move(*clients));
}

void ClientPickerField::moveFocusOn()
{
    // After the closing picker has handed the focus back.
    QPointer<ClientPickerField> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self)
            focusNext(self);
    });
}

void ClientPickerField::open(QList<client_info> clients)
{
    const bool supplier = m_type == ClientType::supplier;
    const bool mayCreate = PermissionsManager::checkModuleAccess(AccessLevel::create, ModuleKey::client);
    // `listed` has all clients and `shown` those left by the last search. The picker reports an
    // index into the latter: if a term leaves only the second and fifth client, index 1 is the
    // fifth.
    auto listed = std::make_shared<QList<client_info>>(std::move(clients));
    auto shown = std::make_shared<QList<client_info>>();
    // The callbacks are made before the dialog they close, so they share this holder, which is
    // filled once the dialog exists.
    auto picker = std::make_shared<QPointer<PickListDialog>>();
    QPointer<ClientPickerField> self = this;
    // The focus move may be requested before the picker closes, because moveFocusOn() defers it to
    // the event loop. The picker may already be gone when a client was added through the editor,
    // hence the check.
    const auto choose = [self, picker](const client_info& client, bool moveOn) {
        if (self) {
            self->setText(client.name);
            self->chosen(client);
            if (moveOn)
                self->moveFocusOn();
        }
        if (*picker)
            (*picker)->accept();
    };
    auto* created = new PickListDialog(
        supplier ? QStringLiteral("Select Supplier") : QStringLiteral("Select Customer"),
        QStringLiteral("Search Client"),
        [listed, shown](const QString& term) {
            shown->clear();
            QList<PickListEntry> entries;
            for (const client_info& client : std::as_const(*listed)) {
                if (!PickListDialog::matches(client.name, term.trimmed()))
                    continue;
                shown->append(client);
                entries.append(PickListEntry{client.name, client.gstin.value_or(QString()), std::nullopt});
            }
            return entries;
        },
        [shown, choose](int index) { choose(shown->at(index), true); },
        mayCreate ? (supplier ? QStringLiteral("Add New Supplier") : QStringLiteral("Add New customer")) : QString(),
        [type = m_type, listed, picker, choose] {
            // The values are passed as parameters, not captured, because a coroutine keeps its
            // parameters while suspended, whereas a lambda's captures end with the lambda object.
            [](ClientType addedType, std::shared_ptr<QList<client_info>> shownList,
               std::shared_ptr<QPointer<PickListDialog>> list,
               std::function<void(const client_info&, bool)> onPicked) -> QCoro::Task<void> {
                QCoro::Task<std::optional<client_info>> adding = Screens::ask(ClientEditorRequest{addedType});
                const std::optional<client_info> added = co_await std::move(adding);
                if (!added)
                    co_return;
                // Added to the shared list first, so that the refreshed search can find it. The
                // new client is then picked at once, without moving the focus on.
                shownList->append(*added);
                if (*list)
                    (*list)->refresh();
                onPicked(*added, false);
            }(type, listed, picker, choose);
        },
        window());
    *picker = created;
    m_picker = created;
    created->setAttribute(Qt::WA_DeleteOnClose);
    created->open();
    created->search()->setFocus();
    Q_EMIT pickerShown(created);
}

SelectClient::SelectClient(std::shared_ptr<AddDocController> controller, QWidget* parent)
    : ClientPickerField(ClientType::supplier, parent), m_controller(std::move(controller))
{
    // The text follows the controller's name, so a name set elsewhere shows here too.
    const auto show = [this] { setText(m_controller->clientName()); };
    m_controller->clientName.listen(this, show);
    show();
}

void SelectClient::chosen(const client_info& client)
{
    // The client is stored before the name, so whoever reacts to the name finds the matching
    // client.
    m_controller->client = client;
    m_controller->clientName.set(client.name);
}

SelectCustomer::SelectCustomer(std::function<void(const client_info&)> onChosen, QWidget* parent)
    : ClientPickerField(ClientType::customer, parent), m_onChosen(std::move(onChosen))
{
}

void SelectCustomer::chosen(const client_info& client)
{
    // The callback may be left empty; the field then just shows the name.
    if (m_onChosen)
        m_onChosen(client);
}
