/*
 * Checks the client form from its field rules to the stored record, and the editor dialog built
 * around it. The first tests call the validators without a store. The others save through the form
 * and read the record back from the client database, so they see what was written and not just
 * what save() returned. The last test works the dialog by mouse and keyboard while the store's
 * worker is held.
 */
#include "app/database/models/client_db.h"
#include "app/modules/clients/controllers/client_form.h"
#include "fixtures/encrypted_store.h"
#include "app/modules/clients/controllers/client_texts.h"
#include "app/modules/clients/views/add_client.h"
#include "app/widgets/form_line_edit.h"
#include "fixtures/screen_driver.h"
#include "fixtures/user_input.h"
#include "client_records.h"

#include <QApplication>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

struct EmailCase {
    const char* text;
    bool accepted;
};

class ClientFormTest : public ::testing::Test {
protected:
    // A new store for every test, which is why the tests below can expect to find no clients but
    // their own.
    EncryptedStore store;
};

} // namespace

TEST(ClientFormChecks, NameIsRequiredButBlanksAreAName)
{
    EXPECT_EQ(ClientForm::nameValidation(QString()), QStringLiteral("Please enter a name"));
    // Blanks are not trimmed before the check, in line with names being stored exactly as typed.
    EXPECT_EQ(ClientForm::nameValidation(QStringLiteral("   ")), std::nullopt);
}

TEST(ClientFormChecks, EmailIsOptionalButMustBeAnAddressWhenGiven)
{
    // A quoted local part and a bracketed numeric host are accepted. A host without a dot, a
    // one-letter ending, doubled or leading dots and an unquoted space are refused.
    const EmailCase cases[] = {
        {"", true},
        {"anna@example.com", true},
        {"first.last@mail.example.co", true},
        {"\"odd name\"@example.com", true},
        {"user@[192.168.1.10]", true},
        {"no-at-sign.example.com", false},
        {"two..dots@example.com", false},
        {"user@example.c", false},
        {"user@example", false},
        {"with space@example.com", false},
        {".lead@example.com", false},
    };
    for (const EmailCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto answer = ClientForm::emailValidation(QString::fromUtf8(c.text));
        if (c.accepted) {
            EXPECT_EQ(answer, std::nullopt);
        } else {
            EXPECT_EQ(answer, QStringLiteral("Please enter a valid email"));
        }
    }
}

TEST(ClientFormChecks, EveryRefusedFieldShowsItsMessageAtOnce)
{
    // The name is left untouched and the email is wrong, so a validate() that stopped at the first
    // refusal would leave the second message unset.
    ClientForm form;
    form.email.text.set(QStringLiteral("nope"));
    EXPECT_FALSE(form.validate());
    EXPECT_EQ(form.name.error(), QStringLiteral("Please enter a name"));
    EXPECT_EQ(form.email.error(), QStringLiteral("Please enter a valid email"));
}

TEST_F(ClientFormTest, ANewClientIsStoredAsTypedWithEmptyFieldsAsNone)
{
    ClientForm form;
    form.name.text.set(QStringLiteral("  Asha Traders "));
    form.city.text.set(QStringLiteral(" Pune"));
    form.email.text.set(QStringLiteral("asha@example.com"));
    const client_info saved = await(form.save(std::nullopt, ClientType::supplier));

    // The id is made during the save, as none was passed in, and has 15 characters.
    EXPECT_EQ(saved.id.size(), 15);
    const std::optional<client_info> stored = await(ClientDB::instance().getClientById(saved.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, saved);
    EXPECT_EQ(stored->name, QStringLiteral("  Asha Traders "));
    EXPECT_EQ(stored->city, QStringLiteral(" Pune"));
    EXPECT_EQ(stored->type, int(ClientType::supplier));
    EXPECT_EQ(stored->action, int(ActionTypes::create));
    // Fields that were not filled in are stored as no value, not as empty text.
    EXPECT_EQ(stored->phone, std::nullopt);
    EXPECT_EQ(stored->addr1, std::nullopt);
}

TEST_F(ClientFormTest, AnEditKeepsTheIdAndStaysNewUntilUploaded)
{
    struct Case {
        ActionTypes stored;
        ActionTypes afterEdit;
    };
    // A client still marked create stays so after an edit, while one marked none turns into
    // update.
    const Case cases[] = {{ActionTypes::create, ActionTypes::create},
                          {ActionTypes::none, ActionTypes::update},
                          {ActionTypes::update, ActionTypes::update}};
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own record, and the id has the same 15 characters as a
        // generated one: 6 letters, a digit and 8 more letters.
        const QString id = QStringLiteral("client%1aaaaaaaa").arg(n++, 1);
        ClientRecords::store(ClientRecords::client(id, QStringLiteral("Old"), ClientType::customer, c.stored));
        ClientForm form;
        form.fill(*await(ClientDB::instance().getClientById(id)));
        form.name.text.set(QStringLiteral("New"));
        const client_info saved = await(form.save(id, ClientType::customer));
        EXPECT_EQ(saved.id, id);
        const auto stored = await(ClientDB::instance().getClientById(id));
        EXPECT_EQ(stored->name, QStringLiteral("New"));
        EXPECT_EQ(stored->action, int(c.afterEdit)) << int(c.stored);
    }
}

TEST_F(ClientFormTest, ANameOverFiftyCharactersIsRefusedAndNothingIsStored)
{
    ClientForm form;
    // 51 characters, one more than the limit.
    form.name.text.set(QString(51, QLatin1Char('x')));
    EXPECT_THROW(await(form.save(std::nullopt, ClientType::customer)), std::exception);
    EXPECT_TRUE(await(ClientDB::instance().getClients()).isEmpty());
}

// "Save", then "Cancel" while the store has not answered (its worker held, as during a sync):
// the editor is gone when the answer comes, and what was typed is what is stored.
TEST_F(ClientFormTest, ACancelWhileTheSaveIsPendingStoresWhatWasTyped)
{
    QWidget window;
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    // The outer optional is filled once getDialog() has returned, and the inner one is its answer,
    // which may itself be no client. With a single optional, "still waiting" and "returned
    // nothing" would look alike.
    std::optional<std::optional<client_info>> returned;
    // The target is passed as a parameter and not captured: parameters are kept in the coroutine's
    // frame, whereas the lambda object is gone after this statement, while the coroutine is still
    // suspended.
    [](auto* into) -> QCoro::Task<void> {
        *into = co_await AddClient::getDialog(std::nullopt, ClientType::customer);
    }(&returned);
    QDialog* editor = ScreenDriver::waitForDialog(ClientTexts::editorTitle(ClientType::customer));
    ASSERT_TRUE(editor);
    UserInput::type(QStringLiteral("Acme Traders"), editor->findChild<FormLineEdit*>()->lineEdit());
    {
        // Both clicks fall within the hold, so Cancel is pressed while the save has no answer yet.
        UserInput::HeldWorker held;
        UserInput::click(ScreenDriver::button(editor, QStringLiteral("Save")));
        UserInput::click(ScreenDriver::button(editor, QStringLiteral("Cancel")));
    }
    store.settle();
    UserInput::settle();
    ASSERT_TRUE(returned.has_value()) << "the opener resumed";
    const QList<client_info> stored = await(ClientDB::instance().getClients());
    // Exactly one record: the cancel neither takes back the pending save nor leads to a second
    // one.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().name, QStringLiteral("Acme Traders"));
}
