/*
 * Turns the editor's texts into a client row and back, checks them and writes the row. fill()
 * loads a stored client, validate() runs the checks, and save() takes a snapshot through row() and
 * hands it to store(), which settles the action state before the write. save() does not call
 * validate(), so the caller has to do that first. fields(), labels() and the value list in fill()
 * are matched by position, so a new field needs the same place in all three.
 */
#include "client_form.h"

#include "app/database/models/client_db.h"
#include "app/utils/utils.h"
#include "platform/state/form_checks.h"

namespace {

// A single blank is not empty and is kept as a value.
std::optional<QString> orNone(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// Named tasks, not temporaries in a condition: GCC 12 resumes those through a wrong handle.
QCoro::Task<client_info> store(client_info client, bool existing)
{
    // The row arrives with the state create. An edited client keeps it only if the stored row is
    // still in create; from any other state it becomes update.
    if (existing) {
        QCoro::Task<ActionTypes> stored = ClientDB::instance().getClientActionType(client.id);
        if (co_await std::move(stored) != ActionTypes::create)
            client.action = int(ActionTypes::update);
    }
    QCoro::Task<qint64> writing = ClientDB::instance().upsertClient(client);
    co_await std::move(writing);
    co_return client;
}

} // namespace

// Only the name and the email get a check; the other seven fields accept any text.
ClientForm::ClientForm() : name(&ClientForm::nameValidation), email(&ClientForm::emailValidation)
{
}

QList<rx::FormField*> ClientForm::fields()
{
    return {&name, &addr1, &addr2, &city, &state, &pin, &phone, &email, &gstin};
}

QStringList ClientForm::labels()
{
    return {QStringLiteral("Name"),  QStringLiteral("Address Line 1"), QStringLiteral("Address Line 2"),
            QStringLiteral("City"),  QStringLiteral("State"),          QStringLiteral("PIN"),
            QStringLiteral("Phone"), QStringLiteral("Email"),          QStringLiteral("GSTIN")};
}

void ClientForm::fill(const client_info& client)
{
    name.text.set(client.name);
    const QList<std::optional<QString>> values{client.addr1, client.addr2, client.city,  client.state,
                                               client.pin,   client.phone, client.email, client.gstin};
    // mid(1) drops the name, so index 0 is addr1 and index 7 is gstin in both lists.
    const QList<rx::FormField*> rest = fields().mid(1);
    for (int i = 0; i < rest.size(); ++i)
        rest.at(i)->text.set(values.at(i).value_or(QString()));
}

client_info ClientForm::row(const QString& id, ClientType type, ActionTypes action) const
{
    client_info client;
    client.id = id;
    client.name = name.text();
    client.type = int(type);
    client.action = int(action);
    client.addr1 = orNone(addr1.text());
    client.addr2 = orNone(addr2.text());
    client.city = orNone(city.text());
    client.state = orNone(state.text());
    client.pin = orNone(pin.text());
    client.phone = orNone(phone.text());
    client.email = orNone(email.text());
    client.gstin = orNone(gstin.text());
    return client;
}

bool ClientForm::validate()
{
    return rx::validateForm(fields());
}

QCoro::Task<client_info> ClientForm::save(std::optional<QString> clientId, ClientType type) const
{
    // Read now: the form may be gone by the time the store answers.
    return store(row(clientId.value_or(Utils::generateRandomString()), type, ActionTypes::create),
                 clientId.has_value());
}

std::optional<QString> ClientForm::nameValidation(const QString& text)
{
    // Blanks are a name.
    if (text.isEmpty())
        return QStringLiteral("Please enter a name");
    return std::nullopt;
}

std::optional<QString> ClientForm::emailValidation(const QString& text)
{
    // The email is optional, so the pattern is tested only when something was typed.
    if (!text.isEmpty() && !rx::FormChecks::isEmail(text))
        return QStringLiteral("Please enter a valid email");
    return std::nullopt;
}
