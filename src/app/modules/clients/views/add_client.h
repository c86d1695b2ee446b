#pragma once

#include "app/database/schema/client_info.h"
#include "app/modules/clients/controllers/client_form.h"
#include "app/domain/constants.h"
#include "platform/state/one_run.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

#include "app/widgets/hk_dialog.h"
class QLabel;

// The client editor, one object per opening. Other screens (the supplier and customer pickers)
// open it nested and await the client it saved:
//     const std::optional<client_info> added = co_await AddClient::getDialog(std::nullopt, ClientType::supplier);
class AddClient : public QObject {
    Q_OBJECT
public:
    // Fills the form from the stored client when an id is given, opens the dialog and completes
    // when it has gone: with the row its save wrote, none after "Cancel" or closing.
    static QCoro::Task<std::optional<client_info>> getDialog(std::optional<QString> clientId, ClientType type);

    ClientForm form;
    HkDialog* dialog() const { return m_dialog; }

private:
    AddClient(std::optional<QString> clientId, ClientType type);
    void build();
    QCoro::Task<void> _saveClient();

    std::optional<QString> m_clientId;
    ClientType m_type;
    // Outlives the dialog: the opener reads it after the dialog is gone.
    std::shared_ptr<std::optional<client_info>> m_savedClient = std::make_shared<std::optional<client_info>>();
    QPointer<HkDialog> m_dialog;
    QLabel* m_saveError = nullptr;
    rx::OneRun m_save;
};
