#pragma once

#include "app/database/schema/client_info.h"
#include "app/domain/constants.h"
#include "platform/state/form_field.h"

#include <QCoroTask>

#include <optional>

// The fields of the client editor and its save, free of any screen. Texts are stored as typed,
// not trimmed; an empty optional field is stored as none.
class ClientForm {
public:
    ClientForm();

    rx::FormField name;
    rx::FormField addr1;
    rx::FormField addr2;
    rx::FormField city;
    rx::FormField state;
    rx::FormField pin;
    rx::FormField phone;
    rx::FormField email;
    rx::FormField gstin;

    // In the editor's order: "Name" first, "GSTIN" last.
    QList<rx::FormField*> fields();
    static QStringList labels();

    void fill(const client_info& client);
    // The row the fields give; `id` and `action` as the save decides them.
    client_info row(const QString& id, ClientType type, ActionTypes action) const;

    // Checks every field (each shows its message); false when one is refused.
    bool validate();
    // Writes the row: a new client gets a new 15-character id and the state create, an edited
    // one keeps its id and stays in create until it was uploaded. The store's refusal (a name
    // over 50 characters) reaches the caller and nothing is written.
    QCoro::Task<client_info> save(std::optional<QString> clientId, ClientType type) const;

    static std::optional<QString> nameValidation(const QString& text);
    static std::optional<QString> emailValidation(const QString& text);
};
