/*
 * Drives AuthManager through sign-in, restore and sign-out against a PocketBase server of the
 * test's own. After each step the tests compare the returned status or answer with what is left in
 * two places: the auth store in memory and the preferences on the device. Resetting
 * PocketBaseService in the middle of a test plays an app started again, which has only the
 * preferences to go by. Sign-outs can ask the user a question, which AnsweringPrompts answers.
 */
#include "app/connection/pocketbase_service.h"
#include "app/database/models/category_db.h"
#include "app/database/models/preference_db.h"
#include "app/connection/auth_manager.h"
#include "fixtures/await.h"
#include "fixtures/intercepting_proxy.h"
#include "fixtures/pocketbase_server.h"
#include "fixtures/signed_in_user.h"
#include "fixtures/temp_app_folder.h"
#include "platform/navigation/navigator.h"
#include "platform/pocketbase/record_service.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

const QString password = QStringLiteral("password-1");

// Answers every question with a fixed answer and remembers the titles asked.
class AnsweringPrompts : public nav::UserPrompts {
public:
    // Registered for as long as the object lives, so it has to be in scope before the call that
    // may ask. The destructor sets null and not the prompts that were there before: after an inner
    // object ends, an outer one is no longer asked.
    explicit AnsweringPrompts(bool answer) : m_answer(answer) { nav::Navigator::instance().setPrompts(this); }
    ~AnsweringPrompts() override { nav::Navigator::instance().setPrompts(nullptr); }
    void showMessage(const QString&) override {}
    void confirm(const QString& title, const QString&, std::function<void(bool)> onAnswer) override
    {
        asked << title;
        // Answers within the call itself, so a test has no dialog to wait for.
        onAnswer(m_answer);
    }
    QStringList asked;

private:
    bool m_answer;
};

class AuthManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TARN_DB_KEY", "Abcdef123456");
        // Set before the reset, so that a service made afterwards finds this test's server and not
        // an earlier one's.
        qputenv("TARN_SERVER_URL", server.baseUrl().toString().toUtf8());
        PocketBaseService::resetInstance();
    }
    void TearDown() override
    {
        nav::Navigator::instance().clear();
        PocketBaseService::resetInstance();
        qunsetenv("TARN_SERVER_URL");
    }

    // A user made on the server through the admin API; returns its id.
    QString makeUser(const QString& username, const QJsonObject& fields)
    {
        // The name, email and password entries are inserted last and so replace the same keys in
        // `fields`. When the server's answer has no id, the result is an empty string.
        QJsonObject body = fields;
        body.insert(QStringLiteral("username"), username);
        body.insert(QStringLiteral("email"), username + QStringLiteral("@tarn.test"));
        body.insert(QStringLiteral("password"), password);
        body.insert(QStringLiteral("passwordConfirm"), password);
        return server.admin("POST", QStringLiteral("/api/collections/users/records"), body)
            .value(QStringLiteral("id"))
            .toString();
    }

    // A category made on the device and not uploaded yet, so a sign-out asks first.
    void leaveARowWaiting()
    {
        await(CategoryDB::instance().upsertCategory({QStringLiteral("category000001"), QStringLiteral("Wire"), 0, 1}));
    }

    // A key that was never set reads as an empty string, the same as one stored empty.
    QString stored(Preferences key) { return await(PreferenceDB::instance().getString(key)).value_or(QString()); }
    // Looked up on each call: a reference kept across resetInstance could belong to the service
    // before it.
    pb::AuthStore& store() { return PocketBaseService::instance().pb().authStore(); }

    // googletest builds a new fixture object for each test, so both members are made anew. The
    // folder is declared first and therefore exists before the server starts and until after it is
    // gone.
    TempAppFolder folder;
    PocketBaseServer server;
};

} // namespace

// All sign-ins run on one device, so their order matters: those on a device not bound to a company
// come first, then companyToken is written, and the server stops last.
TEST_F(AuthManagerTest, EachAccountGetsItsOutcomeAndARefusalKeepsNothing)
{
    const QJsonObject company{{QStringLiteral("company_id"), QStringLiteral("company00000001")},
                              {QStringLiteral("isdeleted"), false}};
    // Later values win: the account `deleted` gets isdeleted true in place of the false from
    // `company`.
    const auto with = [](QJsonObject fields, const QJsonObject& more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            fields.insert(it.key(), it.value());
        return fields;
    };
    makeUser(QStringLiteral("unverified"),
             with(company, {{QStringLiteral("account_type"), 0}, {QStringLiteral("verified"), false}}));
    makeUser(QStringLiteral("nocompany"),
             {{QStringLiteral("account_type"), 0},
              {QStringLiteral("verified"), true},
              {QStringLiteral("isdeleted"), false}});
    makeUser(QStringLiteral("deleted"),
             with(company, {{QStringLiteral("account_type"), 4}, {QStringLiteral("isdeleted"), true}}));
    // Not verified, like the first account, but with account_type 4 instead of 0: that one ends as
    // pending, this one as login.
    makeUser(QStringLiteral("worker"),
             with(company, {{QStringLiteral("account_type"), 4}, {QStringLiteral("verified"), false}}));
    // The one account of a second company. It is let in while the device is unbound and gets
    // companychanged once companyToken names company00000001.
    makeUser(QStringLiteral("other"),
             {{QStringLiteral("account_type"), 4},
              {QStringLiteral("company_id"), QStringLiteral("company00000002")},
              {QStringLiteral("isdeleted"), false}});

    struct Case {
        const char* identity;
        const char* secret;
        AuthStatus status;
    };
    // Before any sync has bound the device to a company, a user of any company may sign in.
    for (const Case& c :
         {Case{"worker", "wrong-password", AuthStatus::logout}, Case{"unverified", "password-1", AuthStatus::pending},
          Case{"deleted", "password-1", AuthStatus::userdeleted}, Case{"other", "password-1", AuthStatus::login}}) {
        // signIn takes the password first and the user name second; both are strings, so the
        // compiler does not notice a swap.
        const AuthStatus status =
            await(AuthManager().signIn(QString::fromLatin1(c.secret), QString::fromLatin1(c.identity)));
        EXPECT_EQ(status, c.status) << c.identity;
        // In these four cases only login may leave a model and a token. The owner without a
        // company is tested after the loop because it breaks this rule: its status is not login,
        // yet the model stays.
        const bool kept = status == AuthStatus::login;
        EXPECT_EQ(store().model().has_value(), kept) << c.identity;
        EXPECT_EQ(store().token().isEmpty(), !kept) << c.identity;
        // Without this, the model of `other`, who signs in last, would still be there when the
        // next sign-in is checked for one.
        store().clear();
    }
    EXPECT_EQ(await(AuthManager().signIn(password, QStringLiteral("nocompany"))), AuthStatus::nocompany);
    EXPECT_TRUE(store().model().has_value()) << "the owner without a company stays signed in to register it";
    EXPECT_FALSE(stored(Preferences::userToken).isEmpty());
    EXPECT_FALSE(await(AuthManager().checkIsLogIn())) << "a stored sign-in without a company is not restored";
    EXPECT_FALSE(stored(Preferences::userData).isEmpty()) << "and is kept";

    // Once bound to a company, a user of another one is refused.
    await(PreferenceDB::instance().putString(Preferences::companyToken, QStringLiteral("company00000001")));
    EXPECT_EQ(await(AuthManager().signIn(password, QStringLiteral("other"))), AuthStatus::companychanged);
    EXPECT_FALSE(store().model().has_value());
    EXPECT_EQ(await(AuthManager().signIn(password, QStringLiteral("worker"))), AuthStatus::login)
        << "a created user is not asked to be verified";
    // An earlier sign-in already left user data on the device, so the content is compared and not
    // just its presence: it must be the worker's, with the id and token the store holds.
    const QJsonObject userData = QJsonDocument::fromJson(stored(Preferences::userData).toUtf8()).object();
    EXPECT_EQ(userData.value(QStringLiteral("username")).toString(), QStringLiteral("worker"));
    EXPECT_EQ(userData.value(QStringLiteral("id")).toString(), store().model()->id);
    EXPECT_EQ(stored(Preferences::userToken), store().token());

    // A missing connection gives the same status as the wrong password above, logout.
    server.stop();
    EXPECT_EQ(await(AuthManager().signIn(password, QStringLiteral("worker"))), AuthStatus::logout) << "no connection";
}

// Restores twice from what one sign-in stored. With the server stopped and the service reset, the
// first restore can use only the preferences; the second finds an expired token and has to go
// through question, clearing and signal.
TEST_F(AuthManagerTest, ARestoreNeedsNoServerButAnUnexpiredToken)
{
    makeUser(QStringLiteral("worker"),
             {{QStringLiteral("account_type"), 4},
              {QStringLiteral("company_id"), QStringLiteral("company00000001")},
              {QStringLiteral("isdeleted"), false}});
    ASSERT_EQ(await(AuthManager().signIn(password, QStringLiteral("worker"))), AuthStatus::login);
    const QString userId = store().model()->id;
    server.stop();
    PocketBaseService::resetInstance();
    // Counts across both restores: 0 after the good one, 1 after the expired one.
    QSignalSpy signedOut(&AuthOutcomes::instance(), &AuthOutcomes::signedOut);

    EXPECT_TRUE(await(AuthManager().checkIsLogIn()));
    EXPECT_EQ(store().model()->id, userId);
    EXPECT_EQ(signedOut.count(), 0);

    // An expired token with a row waiting for upload: the question comes first.
    leaveARowWaiting();
    AnsweringPrompts yes(true);
    // Drops the model the first restore loaded, so the second one must read the preferences again.
    PocketBaseService::resetInstance();
    // Only the token is replaced. The user data of the sign-in stays, so the refusal comes from
    // the expiry and not from a missing half.
    await(PreferenceDB::instance().putString(Preferences::userToken, SignedInUser::token(-60)));
    EXPECT_FALSE(await(AuthManager().checkIsLogIn()));
    // The sign-out may still have work queued when checkIsLogIn returns; this lets it run before
    // the results are read.
    QCoreApplication::processEvents();
    await(PreferenceDB::instance().getString(Preferences::userToken)); // behind the sign-out's writes
    EXPECT_EQ(yes.asked, QStringList{QStringLiteral("Data is not synced")});
    EXPECT_TRUE(stored(Preferences::userToken).isEmpty());
    EXPECT_TRUE(stored(Preferences::userData).isEmpty());
    EXPECT_FALSE(store().model().has_value());
    EXPECT_EQ(signedOut.count(), 1) << "the shell is told, to open the sign-in screen";
}

TEST_F(AuthManagerTest, RestoreWithHalfASignInClearsBoth)
{
    // User data without a userToken is the half sign-in: a restore must fail and also remove what
    // it found.
    await(PreferenceDB::instance().putString(Preferences::userData,
                                             QStringLiteral("{\"id\":\"u\",\"company_id\":\"c\"}")));
    EXPECT_FALSE(await(AuthManager().checkIsLogIn()));
    await(PreferenceDB::instance().getString(Preferences::userData));
    EXPECT_TRUE(stored(Preferences::userData).isEmpty());
}

// A waiting row makes logout ask. No must leave the session as it was; yes must clear the three
// user and company entries but leave companyToken, which binds the device to its company.
TEST_F(AuthManagerTest, SignOutNoKeepsEverythingAndYesClearsAllButTheCompanyToken)
{
    SignedInUser user(4, {});
    leaveARowWaiting();
    // Each key starts with a value, so an empty one later shows that logout cleared it.
    for (auto key :
         {Preferences::userToken, Preferences::userData, Preferences::companyData, Preferences::companyToken})
        await(PreferenceDB::instance().putString(key, QStringLiteral("{\"kept\":1}")));
    {
        // The block ends these prompts before the ones that say yes register.
        AnsweringPrompts no(false);
        await(AuthManager().logout());
        EXPECT_EQ(no.asked.size(), 1);
        EXPECT_TRUE(store().model().has_value());
        EXPECT_FALSE(stored(Preferences::userToken).isEmpty());
    }
    AnsweringPrompts yes(true);
    await(AuthManager().logout());
    // The value is not used: the read waits its turn behind writes the sign-out has queued.
    await(PreferenceDB::instance().getString(Preferences::companyData));
    for (auto key : {Preferences::userToken, Preferences::userData, Preferences::companyData})
        EXPECT_TRUE(stored(key).isEmpty()) << enumName(key).toStdString();
    EXPECT_FALSE(stored(Preferences::companyToken).isEmpty());
    EXPECT_FALSE(store().model().has_value());
}

TEST_F(AuthManagerTest, SignOutWithEverythingUploadedAsksNothing)
{
    SignedInUser user(4, {});
    await(PreferenceDB::instance().putString(Preferences::userToken, QStringLiteral("token")));
    // Answers no on purpose: if logout did ask, the sign-out would be called off and the checks
    // for an empty token and model would fail too.
    AnsweringPrompts no(false);
    await(AuthManager().logout());
    await(PreferenceDB::instance().getString(Preferences::userToken));
    EXPECT_TRUE(no.asked.isEmpty());
    EXPECT_TRUE(stored(Preferences::userToken).isEmpty());
    EXPECT_FALSE(store().model().has_value());
}

TEST_F(AuthManagerTest, ADeviceBoundToAnotherCompanyRefusesItsOwnerBeforeAnyOtherTest)
{
    const QJsonObject owner{{QStringLiteral("account_type"), 0}, {QStringLiteral("isdeleted"), false}};
    // Type and isdeleted are the same for all three owners, so company and verification alone
    // decide the outcome.
    const auto ownerOf = [&owner](const char* company, bool verified) {
        QJsonObject fields = owner;
        fields.insert(QStringLiteral("company_id"), QString::fromLatin1(company));
        fields.insert(QStringLiteral("verified"), verified);
        return fields;
    };
    makeUser(QStringLiteral("theirowner"), ownerOf("company00000002", true));
    makeUser(QStringLiteral("newowner"), ownerOf("company00000002", false));
    makeUser(QStringLiteral("ourowner"), ownerOf("company00000001", true));
    await(PreferenceDB::instance().putString(Preferences::companyToken, QStringLiteral("company00000001")));

    // The owner who is let in stands last in the list below: a successful sign-in stores a token,
    // and the check for an empty userToken could then fail for a case after it.
    struct Case {
        const char* identity;
        AuthStatus status;
    };
    // The company test comes before the verification test: an unverified owner of another
    // company hears companychanged, not pending.
    for (const Case& c : {Case{"theirowner", AuthStatus::companychanged}, Case{"newowner", AuthStatus::companychanged},
                          Case{"ourowner", AuthStatus::login}}) {
        EXPECT_EQ(await(AuthManager().signIn(password, QString::fromLatin1(c.identity))), c.status) << c.identity;
        if (c.status == AuthStatus::companychanged) {
            EXPECT_FALSE(store().model().has_value()) << c.identity;
            EXPECT_TRUE(stored(Preferences::userToken).isEmpty()) << c.identity << ": nothing is stored on the device";
        }
    }
    EXPECT_EQ(stored(Preferences::companyToken), QStringLiteral("company00000001")) << "the binding stays";
}

TEST_F(AuthManagerTest, AnOwnerWithoutACompanyIsSentToRegisterItWhateverTheTokenSays)
{
    // The server's answer as a device whose clock runs ahead of the server's receives it: the
    // token has already expired by the device's clock.
    const auto part = [](const QJsonObject& object) {
        // The parts of a JWT are base64url without padding.
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(
            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    // `exp` counts seconds since 1970, and 1000000000 falls in September 2001, so the token is
    // expired on any device with a plausible clock.
    const QByteArray expired = part({{QStringLiteral("alg"), QStringLiteral("HS256")}}) + '.'
        + part({{QStringLiteral("exp"), 1000000000}, {QStringLiteral("id"), QStringLiteral("owner0000000001")}})
        + ".c2lnbmF0dXJl";
    // The two answers differ only in company_id. With the same expired token, an empty one leads
    // to nocompany and a set one to logout, so the company is what makes the difference.
    const auto answer = [&](const char* company) {
        const QJsonObject record{{QStringLiteral("id"), QStringLiteral("owner0000000001")},
                                 {QStringLiteral("collectionName"), QStringLiteral("users")},
                                 {QStringLiteral("account_type"), 0},
                                 {QStringLiteral("verified"), true},
                                 {QStringLiteral("isdeleted"), false},
                                 {QStringLiteral("company_id"), QString::fromLatin1(company)}};
        return QJsonDocument(QJsonObject{{QStringLiteral("token"), QString::fromLatin1(expired)},
                                         {QStringLiteral("record"), record}})
            .toJson(QJsonDocument::Compact);
    };
    InterceptingProxy proxy(server.baseUrl());
    qputenv("TARN_SERVER_URL", proxy.baseUrl().toString().toUtf8());
    // SetUp pointed the service straight at the server; the reset makes the next one use the
    // proxy's address.
    PocketBaseService::resetInstance();

    proxy.answerWith("application/json", answer(""));
    EXPECT_EQ(await(AuthManager().signIn(password, QStringLiteral("owner"))), AuthStatus::nocompany);
    EXPECT_TRUE(stored(Preferences::userToken).isEmpty()) << "a token that is not valid is not stored";

    proxy.answerWith("application/json", answer("company00000001"));
    EXPECT_EQ(await(AuthManager().signIn(password, QStringLiteral("owner"))), AuthStatus::logout);
    EXPECT_FALSE(store().model().has_value());
}
