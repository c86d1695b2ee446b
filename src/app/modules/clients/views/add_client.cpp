/*
 * Opens the client editor, saves what was typed and hands the saved row back to the opener.
 * getDialog() fills the form, has build() make the dialog and waits until it is finished;
 * meanwhile _saveClient() writes the row, puts it into the shared m_savedClient and accepts the
 * dialog. The editor has no owner until build() makes it a child of the dialog, so build() must
 * follow its creation.
 */
#include "add_client.h"

#include "app/database/models/client_db.h"
#include "app/modules/clients/controllers/client_texts.h"
#include "app/modules/clients/controllers/clients_controller.h"
#include "app/widgets/busy_button.h"
#include "app/widgets/form_line_edit.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "app/domain/log_categories.h"
#include "platform/widgets/dialog_wait.h"

#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

AddClient::AddClient(std::optional<QString> clientId, ClientType type) : m_clientId(std::move(clientId)), m_type(type)
{
}

QCoro::Task<std::optional<client_info>> AddClient::getDialog(std::optional<QString> clientId, ClientType type)
{
    auto* editor = new AddClient(clientId, type);
    const auto saved = editor->m_savedClient;
    if (clientId) {
        std::optional<client_info> stored;
        try {
            stored = co_await ClientDB::instance().getClientById(*clientId);
        } catch (const std::exception& error) {
            qCWarning(lcClients).noquote() << "The client cannot be read:" << error.what();
        }
        if (stored)
            editor->form.fill(*stored);
    }
    // The fill comes first, so the line edits are made on fields that already hold the stored
    // texts.
    editor->build();
    HkDialog* dialog = editor->m_dialog;
    dialog->open();
    // The dialog deletes itself, and the editor with it, once closed; `saved` outlives both.
    co_await nav::dialogFinished(dialog);
    co_return *saved;
}

void AddClient::build()
{
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    const QList<rx::FormField*> fields = form.fields();
    const QStringList labels = ClientForm::labels();
    QList<FormLineEdit*> edits;
    for (int i = 0; i < fields.size(); ++i) {
        // Field and label are paired by index, and the label doubles as the object name: index 5
        // gives the pin field and "PIN".
        auto* edit = new FormLineEdit(*fields.at(i), labels.at(i), body);
        edit->setObjectName(labels.at(i));
        column->addWidget(new QLabel(labels.at(i), body));
        column->addWidget(edit);
        edits.append(edit);
    }
    // Submitting in the last field, GSTIN, does the same as "Save".
    edits.last()->setOnSubmit([this] { _saveClient(); });
    m_saveError = new QLabel(body);
    m_saveError->setObjectName(QStringLiteral("saveError"));
    m_saveError->setWordWrap(true);
    m_saveError->hide();
    column->addWidget(m_saveError);

    auto* cancel = GetViews::dialogButton(QStringLiteral("Cancel"), true);
    auto* save = GetViews::dialogButton(QStringLiteral("Save"), false);
    QWidget* parent = GetViews::frontWindow();
    m_dialog = new HkDialog(ClientTexts::editorTitle(m_type), body, {cancel, save}, 500, 600, parent);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    setParent(m_dialog);
    // Rejecting writes nothing to m_savedClient, so without a finished save the opener gets none.
    connect(cancel, &QPushButton::clicked, m_dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] { _saveClient(); });
    showBusy(save, m_save.running());
    m_dialog->resize(500, 600);
    edits.first()->setFocus();
}

QCoro::Task<void> AddClient::_saveClient()
{
    // A second request during a running save is dropped. That test comes first, so the fields are
    // not checked again either.
    if (m_save.isRunning() || !form.validate())
        co_return;
    m_saveError->hide();
    // `self` turns null when the dialog takes the editor with it, while `saved` shares ownership
    // of the result and stays usable.
    QPointer<AddClient> self = this;
    const auto saved = m_savedClient;
    // The form is read when the save starts; the editor may be gone when the store answers.
    QCoro::Task<client_info> saving = form.save(m_clientId, m_type);
    std::optional<client_info> written;
    // The lambda refers to locals of this coroutine, which stay alive because the run is awaited.
    // The exception is caught inside, so an empty `written` is the sign of failure.
    co_await m_save.run([&saving, &written]() -> QCoro::Task<void> {
        try {
            written = co_await std::move(saving);
        } catch (const std::exception& error) {
            qCInfo(lcClients).noquote() << "The client was not saved:" << error.what();
        }
    });
    // This comes before the test of `self`, because a client written after the dialog was closed
    // still has to be pushed.
    if (written) {
        *saved = written;
        ClientsController::pushClients();
    }
    // The lines below use members, so they need the editor to exist.
    if (!self)
        co_return;
    if (!written) {
        // What was typed stays for another try.
        m_saveError->setText(QStringLiteral("The client could not be saved. The name may have at most 50 characters."));
        m_saveError->show();
        co_return;
    }
    // Accepting comes last: it finishes the dialog, and getDialog() then returns the row stored
    // above.
    m_dialog->accept();
}
