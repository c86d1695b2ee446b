/*
 * Runs a PocketBase server and checks, through signed-in clients, which reads and writes its
 * collections accept. Each test starts a server of its own, fills it through registerOwner and
 * then lets owners, their company's users or strangers try requests. A refused write reaches the
 * test as a ClientException out of await, while a refused listing comes back empty or shortened.
 * The server's admin helper stands beside the clients: it sets up states and reads back what was
 * really stored. The later tests are tables of rights, where Staff supplies a signed-in user per
 * rights map and each refusal is set against a like request that is accepted.
 */
#include "fixtures/await.h"
#include "fixtures/eventually.h"
#include "fixtures/pocketbase_server.h"
#include "platform/pocketbase/record_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>

#include <memory>
#include <gtest/gtest.h>

using namespace pb;

namespace {

// An owner who signed up, was verified and recorded a company: a signed-in client.
struct Owner {
    // The client lives on the heap, so references taken from client->collection() still point at
    // the same client after the Owner itself has been moved, as happens when Staff takes one over.
    std::unique_ptr<PocketBaseClient> client;
    QString companyId;
};

// The steps depend on each other: the company needs the user's id as its owner, and the user needs
// the company's id, so neither record can be written complete in one go. The user is therefore
// created first, then the company, and then the user is updated to point back at it.
Owner registerOwner(PocketBaseServer& server, const QString& email)
{
    Owner owner{std::make_unique<PocketBaseClient>(server.baseUrl()), {}};
    auto& users = owner.client->collection(QStringLiteral("users"));
    const RecordModel user = await(users.create({{QStringLiteral("name"), QStringLiteral("Owner")},
                                                 {QStringLiteral("email"), email},
                                                 {QStringLiteral("password"), QStringLiteral("password-1")},
                                                 {QStringLiteral("passwordConfirm"), QStringLiteral("password-1")},
                                                 {QStringLiteral("account_type"), 0}}));
    // Verification goes through the admin helper, so the owner does not have to confirm a mail
    // before the sign-in that follows.
    server.admin("PATCH", QStringLiteral("/api/collections/users/records/") + user.id,
                 {{QStringLiteral("verified"), true}});
    await(users.authWithPassword(email, QStringLiteral("password-1")));
    // The owner field has to be the signed-in user's own id.
    // AnOwnerAttachesOnlyToACompanyTheyRecorded shows that a company without an owner, or with
    // someone else's id there, is refused.
    const RecordModel company = await(owner.client->collection(QStringLiteral("company_info"))
                                          .create({{QStringLiteral("company_name"), QStringLiteral("Acme")},
                                                   {QStringLiteral("type"), 0},
                                                   {QStringLiteral("owner"), user.id}}));
    owner.companyId = company.id;
    await(users.update(user.id, {{QStringLiteral("company_id"), company.id}}));
    await(users.authWithPassword(email, QStringLiteral("password-1"))); // the token's record now has the company
    return owner;
}

// The id is read from the client's auth store, so this works on an Owner whose client has signed
// in, as registerOwner leaves it. The stored model is dereferenced without a check.
QString userId(const Owner& owner)
{
    return owner.client->authStore().model()->id;
}

// The body of a company user as the owner's user editor sends it, with `account_type` as given
// (left out when undefined).
QJsonObject userBody(const QString& username, const QString& companyId, const QJsonValue& accountType = 4)
{
    // The password here is the one signIn sends, so a user made from this body can be signed in by
    // username alone. The two have to be changed together.
    QJsonObject body{{QStringLiteral("username"), username},
                     {QStringLiteral("password"), QStringLiteral("password-2")},
                     {QStringLiteral("passwordConfirm"), QStringLiteral("password-2")},
                     {QStringLiteral("name"), username},
                     {QStringLiteral("company_id"), companyId},
                     {QStringLiteral("active"), true}};
    // Undefined and null are kept apart: a null QJsonValue still goes into the body as JSON null,
    // so a caller can test a missing role and a null role as two cases.
    if (!accountType.isUndefined())
        body.insert(QStringLiteral("account_type"), accountType);
    return body;
}

// Gives the user a client of their own, so the owner's session stays as it was and both can act in
// the same test. It fits users made with password-2; owners have password-1 and sign in by email.
// A failed sign-in is not caught here and ends the calling test.
std::unique_ptr<PocketBaseClient> signIn(PocketBaseServer& server, const QString& username)
{
    auto client = std::make_unique<PocketBaseClient>(server.baseUrl());
    await(client->collection(QStringLiteral("users")).authWithPassword(username, QStringLiteral("password-2")));
    return client;
}

} // namespace

// The JSON columns are sent as text, the way a device might hold them, and are read back from the
// record the server returns. The status row is its own parent, which works because the client
// picks the id before the row exists.
TEST(ServerCollections, KeepTheClientsIdsAndJsonColumnsComeBackAsJson)
{
    PocketBaseServer server;
    Owner owner = registerOwner(server, QStringLiteral("owner@one.test"));
    auto& statuses = owner.client->collection(QStringLiteral("inventory_status_info"));
    const RecordModel created =
        await(statuses.create({{QStringLiteral("id"), QStringLiteral("abcdefghij12345")},
                               {QStringLiteral("user_id"), userId(owner)},
                               {QStringLiteral("states_map"), QStringLiteral("[1,1,3]")},
                               {QStringLiteral("unit_value"), QStringLiteral("[1.0,2.5,0.5]")},
                               {QStringLiteral("parent_status_Id"), QStringLiteral("abcdefghij12345")},
                               {QStringLiteral("date"), QStringLiteral("2024-05-01T04:50:30.000Z")},
                               {QStringLiteral("used"), 0.0}}));
    EXPECT_EQ(created.id, QStringLiteral("abcdefghij12345"));
    // toArray() gives an empty array for a value that is not one, so text coming back as text
    // would fail this comparison.
    EXPECT_EQ(created.data.value(QStringLiteral("states_map")).toArray(), (QJsonArray{1, 1, 3}));
    EXPECT_TRUE(created.data.value(QStringLiteral("unit_value")).isArray());
    // The request did not send this field. Comparing with a JSON false also rules out a null or a
    // missing value, which toBool() would have let pass.
    EXPECT_EQ(created.data.value(QStringLiteral("isdeleted")), QJsonValue(false));
    // The date went out with a T between day and time and comes back with a space, so a device
    // comparing dates as text has to expect the server's form.
    EXPECT_EQ(created.getStringValue(QStringLiteral("date")), QStringLiteral("2024-05-01 04:50:30.000Z"));

    const RecordModel doc = await(owner.client->collection(QStringLiteral("inventory_doc_info"))
                                      .create({{QStringLiteral("user_id"), userId(owner)},
                                               {QStringLiteral("dc_no"), QStringLiteral("DOC_001")},
                                               {QStringLiteral("details"), QStringLiteral("{\"items\":[]}")}}));
    EXPECT_TRUE(doc.data.value(QStringLiteral("details")).isObject());
    // A missing key would read as undefined, for which isNull() is false. The check therefore asks
    // that the unset column is present in the answer and holds null.
    EXPECT_TRUE(doc.data.value(QStringLiteral("extras")).isNull());
}

// Two owners share one server, and the second tries to list, change and forge the first one's
// records. Reads and writes fail differently: a listing is filtered down to nothing without an
// error, while a write throws.
TEST(ServerCollections, CompaniesAreKeptApart)
{
    PocketBaseServer server;
    Owner first = registerOwner(server, QStringLiteral("owner@one.test"));
    Owner second = registerOwner(server, QStringLiteral("owner@two.test"));
    auto& firstClients = first.client->collection(QStringLiteral("client_info"));
    auto& secondClients = second.client->collection(QStringLiteral("client_info"));

    const RecordModel mine = await(firstClients.create(
        {{QStringLiteral("user_id"), userId(first)}, {QStringLiteral("name"), QStringLiteral("Buyer")}}));
    // The first owner sees the record, so the empty list the second one gets next is the work of
    // the rules and not of a record that was not stored.
    EXPECT_EQ(await(firstClients.getFullList()).size(), 1);
    EXPECT_TRUE(await(secondClients.getFullList()).isEmpty()) << "another company lists nothing of ours";
    // The second client is handed the real id, so not being able to list a record is not what
    // protects it from an update.
    EXPECT_THROW(await(secondClients.update(mine.id, {{QStringLiteral("name"), QStringLiteral("Taken")}})),
                 ClientException);
    EXPECT_THROW(await(secondClients.create(
                     {{QStringLiteral("user_id"), userId(first)}, {QStringLiteral("name"), QStringLiteral("Forged")}})),
                 ClientException)
        << "nobody writes in another user's name";
    EXPECT_EQ(await(second.client->collection(QStringLiteral("company_info")).getFullList()).size(), 1)
        << "an owner sees only their own company";

    // This client has not signed in at all. Its listing still succeeds and is empty, like the
    // other company's, and its write is refused although it names an existing user.
    PocketBaseClient anonymous(server.baseUrl());
    EXPECT_TRUE(await(anonymous.collection(QStringLiteral("client_info")).getFullList()).isEmpty());
    EXPECT_THROW(
        await(anonymous.collection(QStringLiteral("client_info")).create({{QStringLiteral("user_id"), userId(first)}})),
        ClientException);
}

// The worker tries in turn each field that decides what they may do: the rights, the role and the
// company. Every attempt is made on their own record, which they may otherwise edit.
TEST(ServerCollections, UsersCannotRaiseTheirOwnRights)
{
    PocketBaseServer server;
    Owner owner = registerOwner(server, QStringLiteral("owner@one.test"));
    auto& users = owner.client->collection(QStringLiteral("users"));
    // The owner adds a user to the company; that user cannot change their rights or company.
    await(users.create({{QStringLiteral("username"), QStringLiteral("worker1")},
                        {QStringLiteral("password"), QStringLiteral("password-2")},
                        {QStringLiteral("passwordConfirm"), QStringLiteral("password-2")},
                        {QStringLiteral("name"), QStringLiteral("Worker")},
                        {QStringLiteral("account_type"), 4},
                        {QStringLiteral("company_id"), owner.companyId},
                        {QStringLiteral("access"), QJsonObject{{QStringLiteral("inventory"), 2}}}}));
    PocketBaseClient worker(server.baseUrl());
    const RecordAuth auth = await(worker.collection(QStringLiteral("users"))
                                      .authWithPassword(QStringLiteral("worker1"), QStringLiteral("password-2")));
    // The worker was created with inventory 2, the read bit, and asks for 15, which is 1 + 2 + 4 +
    // 8 and so every right of that module.
    EXPECT_THROW(await(worker.collection(QStringLiteral("users"))
                           .update(auth.record.id,
                                   {{QStringLiteral("access"), QJsonObject{{QStringLiteral("inventory"), 15}}}})),
                 ClientException);
    // Role 0 is the one registerOwner gives to owners, so accepting this would turn a worker into
    // an owner.
    EXPECT_THROW(
        await(worker.collection(QStringLiteral("users")).update(auth.record.id, {{QStringLiteral("account_type"), 0}})),
        ClientException);
    EXPECT_THROW(
        await(worker.collection(QStringLiteral("users"))
                  .update(auth.record.id, {{QStringLiteral("company_id"), QStringLiteral("zzzzzzzzzzzzzzz")}})),
        ClientException);
    // The harmless change has to pass: it shows that the refusals above come from the fields sent
    // and not from a ban on editing one's own record.
    EXPECT_NO_THROW(await(worker.collection(QStringLiteral("users"))
                              .update(auth.record.id, {{QStringLiteral("name"), QStringLiteral("Worker One")}})));
    // An outsider cannot sign up straight into a company.
    PocketBaseClient outsider(server.baseUrl());
    // This is nearly the body the owner used for worker1, sent by a client that has not signed in.
    // The company id is a real one, so knowing it must not be enough to join.
    EXPECT_THROW(await(outsider.collection(QStringLiteral("users"))
                           .create({{QStringLiteral("username"), QStringLiteral("sneak")},
                                    {QStringLiteral("password"), QStringLiteral("password-3")},
                                    {QStringLiteral("passwordConfirm"), QStringLiteral("password-3")},
                                    {QStringLiteral("account_type"), 4},
                                    {QStringLiteral("company_id"), owner.companyId}})),
                 ClientException);
}

// registerOwner would run past the states needed here, so its steps are written out: first an
// owner signed in without any company, then one whose company is recorded but not yet attached to
// the user.
TEST(ServerCollections, AnOwnerAttachesOnlyToACompanyTheyRecorded)
{
    PocketBaseServer server;
    Owner other = registerOwner(server, QStringLiteral("owner@two.test"));
    PocketBaseClient client(server.baseUrl());
    auto& users = client.collection(QStringLiteral("users"));
    const RecordModel user = await(users.create({{QStringLiteral("email"), QStringLiteral("owner@one.test")},
                                                 {QStringLiteral("password"), QStringLiteral("password-1")},
                                                 {QStringLiteral("passwordConfirm"), QStringLiteral("password-1")},
                                                 {QStringLiteral("account_type"), 0}}));
    await(users.authWithPassword(QStringLiteral("owner@one.test"), QStringLiteral("password-1")));
    auto& companies = client.collection(QStringLiteral("company_info"));
    const QJsonObject unnamed{{QStringLiteral("company_name"), QStringLiteral("Mine")}};
    EXPECT_THROW(await(companies.create(unnamed)), ClientException) << "a company names the owner recording it";
    const QJsonObject forged{{QStringLiteral("company_name"), QStringLiteral("Mine")},
                             {QStringLiteral("owner"), userId(other)}};
    EXPECT_THROW(await(companies.create(forged)), ClientException) << "and no one else";

    const QJsonObject named{{QStringLiteral("company_name"), QStringLiteral("Mine")},
                            {QStringLiteral("owner"), user.id}};
    const RecordModel mine = await(companies.create(named));
    const QJsonObject joinOther{{QStringLiteral("company_id"), other.companyId}};
    // The user's company_id is still empty at this point, so the refusal concerns the company
    // being joined and not the replacing of one already set.
    EXPECT_THROW(await(users.update(user.id, joinOther)), ClientException)
        << "another owner's company cannot be joined, although this owner recorded one";
    const QJsonObject joinMine{{QStringLiteral("company_id"), mine.id}};
    EXPECT_NO_THROW(await(users.update(user.id, joinMine)));
    EXPECT_THROW(await(users.update(user.id, joinOther)), ClientException) << "a company once set stays";

    // Signs in again so the client's auth record carries the company just attached, as in
    // registerOwner. The refusal below then cannot be put down to an outdated record.
    await(users.authWithPassword(QStringLiteral("owner@one.test"), QStringLiteral("password-1")));
    const QJsonObject handOver{{QStringLiteral("owner"), userId(other)}};
    EXPECT_THROW(await(companies.update(mine.id, handOver)), ClientException) << "the company's owner never changes";
}

// Both owners send the same bodies and name the same ids, so the sender is the one thing that
// differs between a refused request and the accepted one beside it.
TEST(ServerCollections, AnOwnerManagesOnlyTheirOwnCompanysUsers)
{
    PocketBaseServer server;
    Owner first = registerOwner(server, QStringLiteral("owner@one.test"));
    Owner second = registerOwner(server, QStringLiteral("owner@two.test"));
    auto& firstUsers = first.client->collection(QStringLiteral("users"));
    auto& secondUsers = second.client->collection(QStringLiteral("users"));
    // The company is the first owner's in both requests below, which makes the body right for one
    // sender and wrong for the other.
    const QJsonObject worker{{QStringLiteral("username"), QStringLiteral("worker1")},
                             {QStringLiteral("password"), QStringLiteral("password-2")},
                             {QStringLiteral("passwordConfirm"), QStringLiteral("password-2")},
                             {QStringLiteral("account_type"), 4},
                             {QStringLiteral("company_id"), first.companyId}};
    EXPECT_THROW(await(secondUsers.create(worker)), ClientException) << "no user is made for another company";
    const RecordModel made = await(firstUsers.create(worker));

    const QList<RecordModel> listed = await(secondUsers.getFullList());
    // An ASSERT, because first() on an empty list is invalid. Were worker1 visible to the second
    // owner, the size would be 2.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().id, userId(second)) << "another owner lists only their own record";
    const QJsonObject removed{{QStringLiteral("isdeleted"), true}};
    EXPECT_THROW(await(secondUsers.update(made.id, removed)), ClientException);
    EXPECT_NO_THROW(await(firstUsers.update(made.id, removed))) << "the company's owner soft-deletes its users";

    // A separate client signs in as the second owner and turns the same isdeleted change on their
    // own record, which neither attempt above covers.
    PocketBaseClient self(server.baseUrl());
    const RecordAuth auth =
        await(self.collection(QStringLiteral("users"))
                  .authWithPassword(QStringLiteral("owner@two.test"), QStringLiteral("password-1")));
    EXPECT_THROW(await(self.collection(QStringLiteral("users")).update(auth.record.id, removed)), ClientException)
        << "nobody changes their own deletion";
}

// The owner is soft-deleted halfway through while their client stays signed in, so everything
// after that point tests a session opened before the deletion. The records it tries to touch are
// all made beforehand, because a deleted owner can no longer create them.
TEST(ServerCollections, ADeletedUserKeepsOnlyTheSightOfTheirOwnRecord)
{
    PocketBaseServer server;
    Owner owner = registerOwner(server, QStringLiteral("owner@one.test"));
    auto& users = owner.client->collection(QStringLiteral("users"));
    const RecordModel worker = await(users.create(userBody(QStringLiteral("worker1"), owner.companyId)));
    const RecordModel removed = await(users.create(userBody(QStringLiteral("worker2"), owner.companyId)));
    // Deleted while the owner is still active, so that there is a user to try to bring back later
    // on.
    await(users.update(removed.id, {{QStringLiteral("isdeleted"), true}}));
    const RecordModel client = await(
        owner.client->collection(QStringLiteral("client_info"))
            .create({{QStringLiteral("user_id"), userId(owner)}, {QStringLiteral("name"), QStringLiteral("Buyer")}}));

    // The owner follows the company's users; the worker, who follows them too, is the witness
    // that an event has gone out.
    QStringList ownerHeard, workerHeard;
    // An event without a record is noted as an empty string, so the list fills up on any event at
    // all. The check for silence further down depends on that.
    await(users.subscribe(QStringLiteral("*"),
                          [&](const RealtimeEvent& e) { ownerHeard.append(e.record ? e.record->id : QString()); }));
    std::unique_ptr<PocketBaseClient> witness = signIn(server, QStringLiteral("worker1"));
    await(witness->collection(QStringLiteral("users")).subscribe(QStringLiteral("*"), [&](const RealtimeEvent& e) {
        workerHeard.append(e.record ? e.record->id : QString());
    }));
    const QString workerPath = QStringLiteral("/api/collections/users/records/") + worker.id;
    // The admin makes the change, so neither listener is merely hearing the echo of its own
    // request.
    server.admin("PATCH", workerPath, {{QStringLiteral("name"), QStringLiteral("Worker One")}});
    // Both subscriptions have to be proved working first. Without this, the later silence could
    // just as well mean that the owner's subscription never worked, so the test stops here if it
    // fails.
    ASSERT_TRUE(eventually([&] { return ownerHeard.contains(worker.id) && workerHeard.contains(worker.id); }))
        << "while active the owner hears it";

    server.admin("PATCH", QStringLiteral("/api/collections/users/records/") + userId(owner),
                 {{QStringLiteral("isdeleted"), true}});
    // Waiting for this event also fixes the order: once it has arrived, clearing the list below
    // removes it and it cannot be mistaken for something heard after the deletion.
    EXPECT_TRUE(eventually([&] { return ownerHeard.contains(userId(owner)); }))
        << "the deletion itself reaches the deleted user";
    ownerHeard.clear();
    server.admin("PATCH", workerPath, {{QStringLiteral("name"), QStringLiteral("Worker 1")}});
    // The count is 2 because the worker's record was renamed once before the deletion and once
    // just now. Seeing the second one arrive proves that the server did send an event which the
    // owner could have received.
    ASSERT_TRUE(eventually([&] { return workerHeard.count(worker.id) == 2; }));
    // Silence can only be shown by waiting, so a passing run spends the whole five seconds here.
    EXPECT_FALSE(eventually([&] { return !ownerHeard.isEmpty(); }, std::chrono::seconds(5)))
        << "no other user's event reaches a deleted owner";

    EXPECT_THROW(await(users.create(userBody(QStringLiteral("worker3"), owner.companyId))), ClientException);
    EXPECT_THROW(await(users.update(removed.id, {{QStringLiteral("isdeleted"), false}})), ClientException)
        << "nor un-deletes anyone";
    EXPECT_THROW(await(users.update(worker.id, {{QStringLiteral("name"), QStringLiteral("Renamed")}})),
                 ClientException);
    // Even a change of name on their own record is refused, so what a deleted user keeps is
    // reading and not editing.
    EXPECT_THROW(await(users.update(userId(owner), {{QStringLiteral("name"), QStringLiteral("Still here")}})),
                 ClientException);
    // The listing must succeed and not throw: the session still reads, but the rules narrow the
    // result from the company's three users to one.
    const QList<RecordModel> listed = await(users.getFullList());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().id, userId(owner)) << "only their own record, which tells the device to sign out";

    auto& companies = owner.client->collection(QStringLiteral("company_info"));
    EXPECT_TRUE(await(companies.getFullList()).isEmpty());
    EXPECT_THROW(await(companies.update(owner.companyId, {{QStringLiteral("company_name"), QStringLiteral("Gone")}})),
                 ClientException);
    auto& clients = owner.client->collection(QStringLiteral("client_info"));
    EXPECT_TRUE(await(clients.getFullList()).isEmpty());
    EXPECT_THROW(await(clients.update(client.id, {{QStringLiteral("name"), QStringLiteral("Taken")}})),
                 ClientException);
    EXPECT_THROW(await(clients.create(
                     {{QStringLiteral("user_id"), userId(owner)}, {QStringLiteral("name"), QStringLiteral("Late")}})),
                 ClientException);
    // The witness still finds the client record, so the empty list the deleted owner got is due to
    // the rules and not to the record having gone.
    EXPECT_EQ(await(witness->collection(QStringLiteral("client_info")).getFullList()).size(), 1)
        << "the company's active users keep theirs";
}

// Any `account_type` the server stores as 0 would make a second owner of the company.
TEST(ServerCollections, AnOwnerAddsAndChangesUsersOnlyInTheUserRole)
{
    PocketBaseServer server;
    Owner owner = registerOwner(server, QStringLiteral("owner@one.test"));
    auto& users = owner.client->collection(QStringLiteral("users"));
    // Each row is refused both when adding a user and, apart from the missing one, when changing a
    // user. The array holds the allowed 4 and must still be refused, since the number inside it
    // does not make it a role.
    const QList<QPair<const char*, QJsonValue>> notAUser{{"missing", QJsonValue(QJsonValue::Undefined)},
                                                         {"0", 0},
                                                         {"text 0", QStringLiteral("0")},
                                                         {"null", QJsonValue()},
                                                         {"empty text", QString()},
                                                         {"other text", QStringLiteral("abc")},
                                                         {"false", false},
                                                         {"array", QJsonArray{4}}};
    int n = 0;
    // Every attempt gets a fresh username, sneak1 to sneak8, so no row can be refused because an
    // earlier one had already taken the name.
    for (const auto& [label, accountType] : notAUser)
        EXPECT_THROW(await(users.create(userBody(QStringLiteral("sneak%1").arg(++n), owner.companyId, accountType))),
                     ClientException)
            << "account_type " << label;
    // Leaving out the third argument uses userBody's default role 4. That this user is accepted
    // shows the rest of the body is valid and that the role alone was refused above.
    const RecordModel worker = await(users.create(userBody(QStringLiteral("worker1"), owner.companyId)));
    EXPECT_EQ(worker.data.value(QStringLiteral("account_type")).toInt(), 4);

    for (const auto& [label, accountType] : notAUser) {
        if (accountType.isUndefined())
            continue; // an update that leaves the role alone is the editor's usual one
        EXPECT_THROW(await(users.update(worker.id, {{QStringLiteral("account_type"), accountType}})), ClientException)
            << "account_type " << label;
    }
    EXPECT_NO_THROW(await(users.update(worker.id, {{QStringLiteral("name"), QStringLiteral("Worker One")}})));
    // Reads the stored record through the admin, so a role that had slipped in despite a thrown
    // refusal would still show up here.
    const QJsonObject stored = server.admin("GET", QStringLiteral("/api/collections/users/records/") + worker.id);
    EXPECT_EQ(stored.value(QStringLiteral("account_type")).toInt(), 4);
}

// Two guards are told apart here. A client that names another company is refused outright, while
// the same body sent by the admin is accepted and its company is replaced by that of the record's
// user.
TEST(ServerCollections, ARecordBelongsToItsWritersCompanyWhateverTheRequestSays)
{
    PocketBaseServer server;
    Owner first = registerOwner(server, QStringLiteral("owner@one.test"));
    Owner second = registerOwner(server, QStringLiteral("owner@two.test"));
    auto& clients = first.client->collection(QStringLiteral("client_info"));
    const QString companyKey = QStringLiteral("company_id");
    // Reads past the access rules, so it reports the company that is stored even where a client
    // would not be shown the record.
    auto storedCompany = [&](const QString& id) {
        return server.admin("GET", QStringLiteral("/api/collections/client_info/records/") + id)
            .value(companyKey)
            .toString();
    };

    // The user_id is the true one and just the company is wrong, so a check on the writer alone
    // would let this body through.
    const QJsonObject forged{{QStringLiteral("user_id"), userId(first)},
                             {QStringLiteral("name"), QStringLiteral("Buyer")},
                             {companyKey, second.companyId}};
    EXPECT_THROW(await(clients.create(forged)), ClientException) << "a client cannot place a record in another company";
    const RecordModel mine = await(clients.create(
        {{QStringLiteral("user_id"), userId(first)}, {QStringLiteral("name"), QStringLiteral("Buyer")}}));
    EXPECT_EQ(storedCompany(mine.id), first.companyId) << "the server fills in the writer's company";
    EXPECT_THROW(await(clients.update(mine.id, {{companyKey, second.companyId}})), ClientException)
        << "nor move one there";
    // Sending the field with its present value is accepted. What is refused is another company in
    // it, and a client may send the whole record back.
    EXPECT_NO_THROW(await(
        clients.update(mine.id, {{companyKey, first.companyId}, {QStringLiteral("name"), QStringLiteral("Buyer 2")}})));
    EXPECT_EQ(storedCompany(mine.id), first.companyId);

    // Whatever writes the record (here the admin), its company is the one of its user.
    const QString byAdmin = server.admin("POST", QStringLiteral("/api/collections/client_info/records"), forged)
                                .value(QStringLiteral("id"))
                                .toString();
    // The body named the second company, yet the first one is stored, because its user_id belongs
    // to the first owner.
    EXPECT_EQ(storedCompany(byAdmin), first.companyId);
    // The same holds for a change: the request succeeds, but the company is worked out again from
    // the record's user.
    server.admin("PATCH", QStringLiteral("/api/collections/client_info/records/") + mine.id,
                 {{companyKey, second.companyId}});
    EXPECT_EQ(storedCompany(mine.id), first.companyId);
    EXPECT_TRUE(await(second.client->collection(QStringLiteral("client_info")).getFullList()).isEmpty());
    // The two are the record made by the client and the one made by the admin. Both ended up in
    // the first company, which is also why the second owner's list is empty.
    EXPECT_EQ(await(clients.getFullList()).size(), 2);
}

namespace {

// The rights that allow one write: any of `bits` (create 1, update 4, delete 8) under `key`.
struct Right {
    const char* key;
    int bits;
};

// remove sets `isdeleted` on a live record, restore clears it on a deleted one.
enum class Write { create, update, remove, restore };

// One row of the rights table. The entries in rights are alternatives: any single bit of any one
// of them is enough, and eachGrant tries them one at a time.
struct WriteCase {
    const char* collection;
    Write write;
    QList<Right> rights;
    QJsonObject fields; // what the record carries besides its writer and deletion
};

// allBut starts from this list, so a module missing here would be missing from the user meant to
// hold every other right. The refusal test would then pass for a weaker user than intended.
const QStringList moduleKeys{QStringLiteral("product"),        QStringLiteral("inventory"),
                             QStringLiteral("settings"),       QStringLiteral("dashboard"),
                             QStringLiteral("client"),         QStringLiteral("stockupdate"),
                             QStringLiteral("saleBulkUpdate"), QStringLiteral("purchaseBulkUpdate"),
                             QStringLiteral("saleFG"),         QStringLiteral("purchaseStock")};

// Every right of every module and stage but those the write asks for.
QJsonObject allBut(const QList<Right>& rights)
{
    QJsonObject access;
    for (const QString& key : moduleKeys)
        access.insert(key, 15);
    // Clears the listed bits and keeps the rest. For inventory 1 | 4 | 8 that is 15 & ~13 = 2, so
    // just the read right stays; for stockupdate 4 it is 15 & ~4 = 11. A key not in moduleKeys
    // reads as 0 and stays 0.
    for (const Right& right : rights)
        access.insert(QLatin1String(right.key), access.value(QLatin1String(right.key)).toInt() & ~right.bits);
    return access;
}

// Each single right that allows the write, with the read right beside it.
QList<QJsonObject> eachGrant(const QList<Right>& rights)
{
    // The stock-moving rights of the table below give six maps: inventory 3, 6 and 10, then 6 for
    // each of stockupdate, saleBulkUpdate and purchaseBulkUpdate. No map joins two modules, so
    // each right is shown to be enough by itself.
    QList<QJsonObject> grants;
    for (const Right& right : rights)
        for (int bit : {1, 4, 8})
            if (right.bits & bit)
                grants << QJsonObject{{QLatin1String(right.key), bit | 2}};
    return grants;
}

// Gives the word for a failure's trace line. Note that remove is printed as "delete".
const char* nameOf(Write write)
{
    switch (write) {
    case Write::create: return "create";
    case Write::update: return "update";
    case Write::remove: return "delete";
    case Write::restore: return "restore";
    }
    // Reached just for a value outside the enumerators. With no default label in the switch,
    // compilers can warn when a new kind of write is added and not named.
    return "";
}

// The owner's company with one signed-in user per rights map asked for.
struct Staff {
    // Owner holds a unique_ptr and cannot be copied, so it is passed by value and moved in. The
    // server is kept by reference and has to outlive the Staff.
    Staff(PocketBaseServer& s, Owner o) : server(s), owner(std::move(o)) {}

    PocketBaseServer& server;
    Owner owner;
    // Keyed by the rights map as compact JSON. The clients are shared_ptrs because QMap needs
    // values it can copy, which a unique_ptr is not.
    QMap<QString, std::shared_ptr<PocketBaseClient>> byRights;
    int made = 0;

    // Creates the user on the first request for a rights map and hands out the same signed-in
    // client afterwards, so a long table does not sign up a user per row. Entries are not removed,
    // so the returned reference holds as long as the Staff does.
    PocketBaseClient& with(const QJsonObject& access)
    {
        // QJsonObject keeps its keys sorted, so the same rights put together in a different order
        // still give the same text and find the same user.
        const QString key = QString::fromUtf8(QJsonDocument(access).toJson(QJsonDocument::Compact));
        if (!byRights.contains(key)) {
            const QString username = QStringLiteral("staff%1").arg(++made);
            QJsonObject body = userBody(username, owner.companyId);
            body.insert(QStringLiteral("access"), access);
            // The owner creates the user with the rights already in place, and the sign-in comes
            // after, so the client's auth record carries them from the start.
            await(owner.client->collection(QStringLiteral("users")).create(body));
            byRights.insert(key, signIn(server, username));
        }
        return *byRights.value(key);
    }
};

// Pads the number to 14 digits behind a "w", which makes 15 characters: 7 becomes w00000000000007.
// Ids are distinct as long as the caller does not use a number twice on one server, hence the
// running ++n at the call sites.
QString newId(int n)
{
    return QStringLiteral("w%1").arg(n, 14, 10, QLatin1Char('0'));
}

// The write of the case by `client`, on a record the owner made just before for an update or
// a delete; true when the server took it.
bool tryWrite(PocketBaseClient& client, Owner& owner, const WriteCase& c, int n)
{
    const QString collection = QLatin1String(c.collection);
    const QString id = newId(n);
    QJsonObject body = c.fields;
    if (c.write != Write::create) {
        QJsonObject made = c.fields;
        made.insert(QStringLiteral("id"), id);
        made.insert(QStringLiteral("user_id"), userId(owner));
        // A restore needs a record that is deleted already. For update and remove the record
        // starts out live.
        if (c.write == Write::restore)
            made.insert(QStringLiteral("isdeleted"), true);
        // Stays outside the try below on purpose of meaning: if the owner cannot make the record,
        // the exception ends the test and is not counted as a refusal of the client's write.
        await(owner.client->collection(collection).create(made));
    } else {
        body.insert(QStringLiteral("id"), id);
    }
    // The writer is named as the record's user, so an update or delete also takes over user_id
    // from the owner who made the record.
    body.insert(QStringLiteral("user_id"), client.authStore().model()->id);
    // An update and a restore send the same isdeleted false; they differ in what the record held
    // before. The field is left out for preference_info, whose rows in the table are creates and
    // updates.
    if (collection != QLatin1String("preference_info"))
        body.insert(QStringLiteral("isdeleted"), c.write == Write::remove);
    try {
        if (c.write == Write::create)
            await(client.collection(collection).create(body));
        else
            await(client.collection(collection).update(id, body));
        return true;
    } catch (const ClientException&) {
        // Any ClientException counts as a refusal, whatever its cause. The same write being
        // accepted with a grant is what shows that the body was valid and the right decided. Other
        // exceptions pass through.
        return false;
    }
}

} // namespace

// A user's rights hold on the server as they do on the device: each write of each collection is
// refused to a user with every right but the ones it needs, taken with any one of those, and
// always taken from the owner.
TEST(ServerCollections, EveryWriteNeedsTheRightTheApplicationAsksFor)
{
    const QJsonObject anyRecord;
    // is_default decides which right guards a schema: settings for a default one, inventory for a
    // batch's own. The collection therefore has two sets of rows in the table.
    const QJsonObject defaultSchema{{QStringLiteral("name"), QStringLiteral("Colour")},
                                    {QStringLiteral("is_default"), true}};
    const QJsonObject batchSchema{{QStringLiteral("name"), QStringLiteral("Lot")},
                                  {QStringLiteral("is_default"), false}};
    // Here it is the value of key that picks the right. saleStages asks for settings, while
    // lastDocNumber is open to everyone who may move stock.
    const QJsonObject departments{{QStringLiteral("key"), QStringLiteral("saleStages")},
                                  {QStringLiteral("value"), QStringLiteral("[]")}};
    const QJsonObject lastNumber{{QStringLiteral("key"), QStringLiteral("lastDocNumber")},
                                 {QStringLiteral("value"), QStringLiteral("DOC_001")}};
    // Four alternative ways to the same write: any inventory right but reading, or the update bit
    // of one of the three stock updates.
    const QList<Right> movesStock{
        {"inventory", 1 | 4 | 8}, {"stockupdate", 4}, {"saleBulkUpdate", 4}, {"purchaseBulkUpdate", 4}};
    // Each restore row asks for the same rights as the remove row above it, since both change
    // isdeleted. The right need not belong to the collection's own module: product categories are
    // deleted with settings 4, not with a product right.
    const QList<WriteCase> cases{
        {"product_category_info", Write::create, {{"product", 1}}, anyRecord},
        {"product_category_info", Write::update, {{"product", 4}}, anyRecord},
        {"product_category_info", Write::remove, {{"settings", 4}}, anyRecord},
        {"product_category_info", Write::restore, {{"settings", 4}}, anyRecord},
        {"product_info", Write::create, {{"product", 1}}, anyRecord},
        {"product_info", Write::update, {{"product", 4}}, anyRecord},
        {"product_info", Write::remove, {{"product", 8}}, anyRecord},
        {"product_info", Write::restore, {{"product", 8}}, anyRecord},
        {"product_specification_info", Write::create, {{"product", 1 | 4}}, anyRecord},
        {"product_specification_info", Write::update, {{"product", 1 | 4}}, anyRecord},
        {"product_specification_info", Write::remove, {{"product", 4 | 8}}, anyRecord},
        {"product_specification_info", Write::restore, {{"product", 4 | 8}}, anyRecord},
        {"product_schema_info", Write::create, {{"product", 1 | 4}}, anyRecord},
        {"product_schema_info", Write::update, {{"product", 1 | 4}}, anyRecord},
        {"product_schema_info", Write::remove, {{"product", 4 | 8}}, anyRecord},
        {"product_schema_info", Write::restore, {{"product", 4 | 8}}, anyRecord},
        {"client_info", Write::create, {{"client", 1}}, anyRecord},
        {"client_info", Write::update, {{"client", 4}}, anyRecord},
        {"client_info", Write::remove, {{"client", 8}}, anyRecord},
        {"client_info", Write::restore, {{"client", 8}}, anyRecord},
        {"inventory_doc_info", Write::create, {{"inventory", 1}}, anyRecord},
        {"inventory_doc_info", Write::update, {{"inventory", 4}}, anyRecord},
        {"inventory_doc_info", Write::remove, {{"inventory", 8}}, anyRecord},
        {"inventory_doc_info", Write::restore, {{"inventory", 8}}, anyRecord},
        {"inventory_info", Write::create, {{"inventory", 1}}, anyRecord},
        {"inventory_info", Write::update, {{"inventory", 4}}, anyRecord},
        {"inventory_info", Write::remove, {{"inventory", 8}}, anyRecord},
        {"inventory_info", Write::restore, {{"inventory", 8}}, anyRecord},
        {"inventory_status_info", Write::create, movesStock, anyRecord},
        {"inventory_status_info", Write::update, movesStock, anyRecord},
        {"inventory_status_info", Write::remove, {{"inventory", 4 | 8}}, anyRecord},
        {"inventory_status_info", Write::restore, {{"inventory", 4 | 8}}, anyRecord},
        {"batch_specification_info", Write::create, {{"inventory", 1 | 4}}, anyRecord},
        {"batch_specification_info", Write::update, {{"inventory", 4}}, anyRecord},
        {"batch_specification_info", Write::remove, {{"inventory", 4 | 8}}, anyRecord},
        {"batch_specification_info", Write::restore, {{"inventory", 4 | 8}}, anyRecord},
        {"batch_specification_schema_info", Write::create, {{"settings", 4}}, defaultSchema},
        {"batch_specification_schema_info", Write::update, {{"settings", 4}}, defaultSchema},
        {"batch_specification_schema_info", Write::remove, {{"settings", 4}}, defaultSchema},
        {"batch_specification_schema_info", Write::restore, {{"settings", 4}}, defaultSchema},
        {"batch_specification_schema_info", Write::create, {{"inventory", 1 | 4}}, batchSchema},
        {"batch_specification_schema_info", Write::update, {{"inventory", 1 | 4}}, batchSchema},
        {"batch_specification_schema_info", Write::remove, {{"inventory", 1 | 4 | 8}}, batchSchema},
        {"batch_specification_schema_info", Write::restore, {{"inventory", 1 | 4 | 8}}, batchSchema},
        {"preference_info", Write::create, {{"settings", 4}}, departments},
        {"preference_info", Write::update, {{"settings", 4}}, departments},
        {"preference_info", Write::create, movesStock, lastNumber},
        {"preference_info", Write::update, movesStock, lastNumber},
    };

    // One server and one Staff serve the whole table, so users are reused between rows and records
    // pile up. That is why n runs on across rows and does not start again for each.
    PocketBaseServer server;
    Staff staff(server, registerOwner(server, QStringLiteral("owner@one.test")));
    int n = 0;
    for (const WriteCase& c : cases) {
        // The checks do not stop at the first failure, so each message has to name its row. The
        // fields are included because some rows share a collection and a write and differ only
        // there.
        SCOPED_TRACE(std::string(nameOf(c.write)) + " " + c.collection + " "
                     + QJsonDocument(c.fields).toJson(QJsonDocument::Compact).toStdString());
        // For creating a product_info record this user holds product 14 and 15 everywhere else and
        // is refused. The loop then tries product 3, which is taken, followed by the owner, who is
        // taken, and a user with an empty map, who is refused.
        EXPECT_FALSE(tryWrite(staff.with(allBut(c.rights)), staff.owner, c, ++n)) << "without the right";
        for (const QJsonObject& grant : eachGrant(c.rights))
            EXPECT_TRUE(tryWrite(staff.with(grant), staff.owner, c, ++n))
                << "with " << QJsonDocument(grant).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_TRUE(tryWrite(*staff.owner.client, staff.owner, c, ++n)) << "the owner";
        // The empty map is a staff user of its own, stored under the key "{}". It also lacks the
        // read bit, which the first user of the row still had.
        EXPECT_FALSE(tryWrite(staff.with({}), staff.owner, c, ++n)) << "a user without any right";
    }
}

// What a right allows cannot be stretched into what another one guards: a settings key behind
// a document number's record, a default schema behind a batch's own, a rename behind the upload
// of a product's pictures.
TEST(ServerCollections, ARightCoversOnlyTheRecordsItGuards)
{
    // The table above checks writes that stay within one kind of record. Here a permitted user
    // tries to turn a record they may write into one they may not, or the reverse.
    PocketBaseServer server;
    Staff staff(server, registerOwner(server, QStringLiteral("owner@one.test")));
    // Holds every inventory right and nothing else, so both document numbers and batch schemas are
    // open to them and settings are not.
    PocketBaseClient& clerk = staff.with({{QStringLiteral("inventory"), 15}});
    // May add and read products but lacks bit 4, so an ordinary change of a product is closed to
    // them.
    PocketBaseClient& cataloguer = staff.with({{QStringLiteral("product"), 1 | 2}});
    const QString clerkId = clerk.authStore().model()->id;

    auto& preferences = clerk.collection(QStringLiteral("preference_info"));
    const RecordModel number = await(preferences.create({{QStringLiteral("user_id"), clerkId},
                                                         {QStringLiteral("key"), QStringLiteral("lastDocNumber")},
                                                         {QStringLiteral("value"), QStringLiteral("DOC_001")}}));
    // The clerk may write the record as it stands, so the refusal has to come from the key it
    // would have afterwards.
    EXPECT_THROW(await(preferences.update(number.id,
                                          {{QStringLiteral("key"), QStringLiteral("saleStages")},
                                           {QStringLiteral("value"), QStringLiteral("[]")}})),
                 ClientException);
    const RecordModel stages = await(staff.owner.client->collection(QStringLiteral("preference_info"))
                                         .create({{QStringLiteral("user_id"), userId(staff.owner)},
                                                  {QStringLiteral("key"), QStringLiteral("saleStages")},
                                                  {QStringLiteral("value"), QStringLiteral("[]")}}));
    // The other direction: the new key would be open to the clerk, so here it is the key the
    // stored record already has that must be looked at.
    EXPECT_THROW(await(preferences.update(stages.id, {{QStringLiteral("key"), QStringLiteral("lastDocNumber")}})),
                 ClientException);

    auto& schemas = clerk.collection(QStringLiteral("batch_specification_schema_info"));
    const RecordModel own = await(schemas.create({{QStringLiteral("user_id"), clerkId},
                                                  {QStringLiteral("name"), QStringLiteral("Lot")},
                                                  {QStringLiteral("is_default"), false}}));
    // Inventory 15 is enough to change this schema while is_default is false. Setting it to true
    // would make it a default one, which asks for settings.
    EXPECT_THROW(await(schemas.update(own.id, {{QStringLiteral("is_default"), true}})), ClientException);

    auto& products = cataloguer.collection(QStringLiteral("product_info"));
    const QString cataloguerId = cataloguer.authStore().model()->id;
    const RecordModel made = await(
        products.create({{QStringLiteral("user_id"), cataloguerId}, {QStringLiteral("name"), QStringLiteral("Bolt")}}));
    const QList<FilePart> picture{
        {QStringLiteral("images"), QByteArrayLiteral("\x89PNG\r\n\x1a\n"), made.id + QStringLiteral(".png")}};
    // The body is empty and just the file is sent. This is the one form of update that a user with
    // the create right alone gets through.
    const RecordModel pictured = await(products.update(made.id, {}, picture));
    EXPECT_EQ(pictured.getListValue(QStringLiteral("images")).size(), 1) << "who adds a product adds its pictures";
    // The same kind of upload was accepted a moment ago, so it is the name beside it that is
    // refused. A picture must not carry other changes along.
    EXPECT_THROW(await(products.update(made.id, {{QStringLiteral("name"), QStringLiteral("Nut")}}, picture)),
                 ClientException);
    EXPECT_THROW(await(products.update(made.id, {{QStringLiteral("name"), QStringLiteral("Nut")}})), ClientException);
}

// The rules cannot read a product's picture list: who may only add products adds pictures to
// their own products and takes none away, in any of the forms the API offers.
TEST(ServerCollections, WhoMayOnlyAddProductsOnlyAddsPicturesToTheirOwn)
{
    PocketBaseServer server;
    Staff staff(server, registerOwner(server, QStringLiteral("owner@one.test")));
    // The two users hold product 3 and product 6: one may add but not change, the other may change
    // but not add. Each request below is judged by that difference.
    PocketBaseClient& cataloguer = staff.with({{QStringLiteral("product"), 1 | 2}});
    PocketBaseClient& editor = staff.with({{QStringLiteral("product"), 4 | 2}});
    const QString imagesKey = QStringLiteral("images");
    int n = 0;
    // A product of `maker` with one picture.
    const auto pictured = [&](PocketBaseClient& maker) {
        // The id is chosen here so it can name the picture file and the update without reading the
        // answer to the create.
        const QString id = newId(++n);
        auto& products = maker.collection(QStringLiteral("product_info"));
        await(products.create({{QStringLiteral("id"), id}, {QStringLiteral("user_id"), maker.authStore().model()->id}}));
        const QList<FilePart> picture{{imagesKey, QByteArrayLiteral("\x89PNG\r\n\x1a\n"), id + QStringLiteral(".png")}};
        // Returns the record as it stands after the upload, so its images field holds the file
        // name the server stored. The removal by name below needs exactly that.
        return await(products.update(id, {}, picture));
    };
    const auto tried = [&](PocketBaseClient& client, const RecordModel& product, const QJsonObject& body,
                           const QList<FilePart>& files = {}) {
        // Turns the outcome into a bool, so the same request can be expected to fail for one
        // client and to pass for another.
        try {
            await(client.collection(QStringLiteral("product_info")).update(product.id, body, files));
            return true;
        } catch (const ClientException&) {
            return false;
        }
    };
    const QList<FilePart> another{{imagesKey, QByteArrayLiteral("\x89PNG\r\n\x1a\n"), QStringLiteral("more.png")}};

    const RecordModel owners = pictured(*staff.owner.client);
    // The cataloguer may read this product and may add pictures to their own, as the last check
    // shows, so whose product it is decides here.
    EXPECT_FALSE(tried(cataloguer, owners, {}, another)) << "adding a picture to the owner's product";
    EXPECT_TRUE(tried(editor, owners, {}, another)) << "who may change products adds pictures to any";

    // Two ways to lose a picture: replacing the whole list with an empty one, and PocketBase's
    // field name with a trailing minus, which takes the named values out of the list.
    const QList<std::pair<const char*, QJsonObject>> removals{
        {"images: []", {{imagesKey, QJsonArray{}}}},
        {"images-", {{imagesKey + QLatin1Char('-'), QJsonArray{}}}}, // filled in per product below
    };
    for (const auto& [label, form] : removals) {
        // A new product for each form, because the editor's accepted request at the end of the
        // loop really does take the picture away.
        const RecordModel own = pictured(cataloguer);
        QJsonObject body = form;
        // The minus form has to name the stored file. Sent with the table's empty list it would
        // remove nothing and prove nothing.
        if (body.contains(imagesKey + QLatin1Char('-')))
            body.insert(imagesKey + QLatin1Char('-'), QJsonArray::fromStringList(own.getListValue(imagesKey)));
        EXPECT_FALSE(tried(cataloguer, own, body)) << label << " on their own product";
        // Checks the stored record as well as the refusal, so a request that failed after dropping
        // the picture would be noticed.
        EXPECT_EQ(server.admin("GET", QStringLiteral("/api/collections/product_info/records/") + own.id)
                      .value(imagesKey)
                      .toArray()
                      .size(),
                  1);
        // The very same body passes for the editor, which shows that it is well formed and that
        // the cataloguer was turned away for want of the right.
        EXPECT_TRUE(tried(editor, own, body)) << label << " by who may change products";
    }
    EXPECT_TRUE(tried(cataloguer, pictured(cataloguer), {}, another)) << "a second picture to their own product";
}

namespace {

// A status row of `batch`: the pieces' stages, dated `day` of May 2024.
QJsonObject statusRow(const QString& id, const QString& writer, const QString& batch, const QJsonValue& stages, int day)
{
    // The row is its own parent, like the one in the first test. The day is padded to two digits,
    // so 5 gives 2024-05-05, and the date is already in the form the server stores.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("user_id"), writer},
            {QStringLiteral("inventory_id"), batch},
            {QStringLiteral("parent_status_Id"), id},
            {QStringLiteral("states_map"), stages},
            {QStringLiteral("date"), QStringLiteral("2024-05-%1 10:00:00.000Z").arg(day, 2, 10, QLatin1Char('0'))}};
}

} // namespace

// The rules cannot read a status row's piece stages: moving pieces into a stage needs that
// stage's right, on a new row (against the batch's row before it) and on a changed one
// (against what it held). Who writes documents (any inventory right) needs none.
TEST(ServerCollections, MovingPiecesIntoAStageNeedsThatStagesRight)
{
    // follows adds a new row after the batch's earlier one, rewrites changes that earlier row
    // itself, and firstOfBatch writes into a batch that has no rows yet, so every stage in it
    // counts as entered.
    enum class Row { follows, rewrites, firstOfBatch };
    struct Case {
        const char* label;
        // An empty map stands for the owner, not for a user without rights.
        QJsonObject access;
        Row row;
        QJsonValue stages; // the batch holds two pieces in production (3)
        bool taken;
    };
    // May write status rows, as stockupdate 4 is among the rights that allow it, but holds no
    // right for any stage. A refusal of this user is therefore about the stage.
    const QJsonObject mover{{QStringLiteral("stockupdate"), 4 | 2}};
    QJsonObject finisher = mover;
    finisher.insert(QStringLiteral("saleFG"), 4);
    QJsonObject finisherWithoutUpdate = mover;
    // All of FG's bits except 4, that is 11. It shows that having some right on the stage is not
    // enough and that the update bit is what counts.
    finisherWithoutUpdate.insert(QStringLiteral("saleFG"), 1 | 2 | 8);
    const QJsonObject bulkMover{{QStringLiteral("saleBulkUpdate"), 4}, {QStringLiteral("saleFG"), 4}};
    const QJsonObject clerk{{QStringLiteral("inventory"), 1}};
    // Stages are compared piece by piece with the row before, which holds 3, 3. With 4, 3 the
    // first piece enters FG, so saleFG 4 is needed. With 4, 10 the second piece also enters
    // Dispatch, which saleFG does not cover, and the whole row is refused. With 3, 3 nothing is
    // entered and the mover needs no more. In 3, 3, 12 the third piece has no earlier stage to
    // match, so it counts as entering 12.
    const QList<Case> cases{
        {"into FG without its right", mover, Row::follows, QJsonArray{4, 3}, false},
        {"into FG with its right", finisher, Row::follows, QJsonArray{4, 3}, true},
        {"into FG with its entry but no update bit", finisherWithoutUpdate, Row::follows, QJsonArray{4, 3}, false},
        {"by a batch update with FG's right", bulkMover, Row::follows, QJsonArray{4, 4}, true},
        {"into FG and Dispatch with FG's right", finisher, Row::follows, QJsonArray{4, 10}, false},
        {"a piece more than the row before", finisher, Row::follows, QJsonArray{3, 3, 12}, false},
        {"no stage entered", mover, Row::follows, QJsonArray{3, 3}, true},
        {"rewriting a row into FG without its right", mover, Row::rewrites, QJsonArray{4, 3}, false},
        {"rewriting a row into FG with its right", finisher, Row::rewrites, QJsonArray{3, 4}, true},
        {"rewriting a row's note", mover, Row::rewrites, QJsonArray{3, 3}, true},
        {"a batch's first row without its stage's right", mover, Row::firstOfBatch, QJsonArray{4}, false},
        {"a batch's first row with its stage's right", finisher, Row::firstOfBatch, QJsonArray{4}, true},
        {"stages as text", finisher, Row::follows, QJsonArray{QStringLiteral("4"), 3}, false},
        {"a stage that does not exist", finisher, Row::follows, QJsonArray{99, 3}, false},
        {"stages not in a list", finisher, Row::follows, QJsonObject{{QStringLiteral("0"), 4}}, false},
        {"a document writer into Dispatch", clerk, Row::follows, QJsonArray{10, 10}, true},
        {"a document writer's new batch", clerk, Row::firstOfBatch, QJsonArray{12}, true},
        {"the owner into Scrap", {}, Row::follows, QJsonArray{12, 12}, true},
    };

    PocketBaseServer server;
    Staff staff(server, registerOwner(server, QStringLiteral("owner@one.test")));
    const QString ownerId = userId(staff.owner);
    auto& ownersRows = staff.owner.client->collection(QStringLiteral("inventory_status_info"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The owner has to be picked out here, because staff.with({}) would give a user without
        // any right instead.
        PocketBaseClient& writer = c.access.isEmpty() ? *staff.owner.client : staff.with(c.access);
        const QString writerId = writer.authStore().model()->id;
        // Every case gets its own batch, so the rows written for one case cannot serve as the
        // earlier row of another.
        const QString batch = newId(++n);
        const QString earlier = newId(++n);
        if (c.row != Row::firstOfBatch) {
            // Dated day 1, this is the row that a new one, dated day 5, has to be compared with.
            // The owner writes it, so making it does not depend on the rights under test.
            await(ownersRows.create(statusRow(earlier, ownerId, batch, QJsonArray{3, 3}, 1)));
            // A later row of the batch, and another company's or a deleted row, are not what a move follows.
            await(ownersRows.create(statusRow(newId(++n), ownerId, batch, QJsonArray{4, 4}, 20)));
            // Day 2 lies closer to day 5 than the live row of day 1 does. If deleted rows counted,
            // the row 4, 10 would match this one piece for piece, no stage would seem entered, and
            // the case into FG and Dispatch would be taken.
            QJsonObject deleted = statusRow(newId(++n), ownerId, batch, QJsonArray{4, 10}, 2);
            deleted.insert(QStringLiteral("isdeleted"), true);
            await(ownersRows.create(deleted));
        }
        auto& rows = writer.collection(QStringLiteral("inventory_status_info"));
        bool taken = true;
        try {
            // A rewrite sends the stages alone, for a row the owner wrote, and is measured against
            // what that row held. Otherwise a new row dated day 5 goes in, after the rows of days
            // 1 and 2 and before that of day 20.
            if (c.row == Row::rewrites)
                await(rows.update(earlier, {{QStringLiteral("states_map"), c.stages}}));
            else
                await(rows.create(statusRow(newId(++n), writerId, batch, c.stages, 5)));
        } catch (const ClientException&) {
            taken = false;
        }
        // Compares both ways, so a move refused by mistake fails the test just as one wrongly
        // taken does.
        EXPECT_EQ(taken, c.taken);
    }
}
