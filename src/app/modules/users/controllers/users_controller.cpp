/*
 * Fetches the users from the server into an observable list, patches that list from realtime
 * events and deletes users on request. onReady starts load, which fills the list, sets the loading
 * state and then has followUsers subscribe. From then on events reach applyEvent. A delete made
 * here also drops the user from the list, so whichever comes second, the reply or the delete
 * event, finds no row left to drop.
 */
#include "users_controller.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/server_error_message.h"
#include "app/connection/sync_service.h"
#include "app/widgets/get_views.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QDebug>

namespace {

// The users as the server lists them; none when they cannot be listed.
QCoro::Task<std::optional<QList<UserInfo>>> listUsers()
{
    // A failure becomes nullopt instead of an exception, so load can tell it from a company with
    // an empty list.
    try {
        co_return co_await SyncService::instance().getUsers();
    } catch (const std::exception& error) {
        qCInfo(lcAuth).noquote() << "The users cannot be listed:" << error.what();
    }
    co_return std::nullopt;
}

// Follows the users collection's events; the subscription outlives the screen, so each event
// looks for the controller first.
QCoro::Task<void> followUsers(std::weak_ptr<UsersController> alive)
{
    try {
        const pb::RealtimeCallback onEvent = [alive](const pb::RealtimeEvent& event) {
            // The lock keeps the controller alive until applyEvent returns.
            if (const auto controller = alive.lock())
                controller->applyEvent(event);
        };
        auto& collection = PocketBaseService::instance().pb().collection(QStringLiteral("users"));
        co_await collection.subscribe(QStringLiteral("*"), onEvent);
    } catch (const std::exception& error) {
        qCInfo(lcAuth).noquote() << "The users' events cannot be followed:" << error.what();
    }
}

} // namespace

void UsersController::onReady()
{
    load();
}

QCoro::Task<void> UsersController::load()
{
    loadingType.set(LoadingType::inLoad);
    return m_load.run(listUsers(), [this](std::optional<QList<UserInfo>> listed) {
        if (listed) {
            // The rows go in before the state changes, so whoever reacts to loaded finds them in
            // place.
            users.assign(*listed);
            loadingType.set(LoadingType::loaded);
        } else {
            loadingType.set(LoadingType::faild);
        }
        // Also after a failed load.
        return followUsers(weak_from_this());
    });
}

void UsersController::applyEvent(const pb::RealtimeEvent& event)
{
    if (event.action == QStringLiteral("delete")) {
        if (!event.record)
            return;
        QList<UserInfo> kept = users.values();
        kept.removeIf([&](const UserInfo& user) { return user.id == event.record->id; });
        // The sizes differ only if a row was dropped; an event for an unlisted user does not
        // assign the list again.
        if (kept.size() != users.size())
            users.assign(kept);
        return;
    }
    if (!event.record || (event.action != QStringLiteral("create") && event.action != QStringLiteral("update")))
        return;
    UserInfo user;
    try {
        user = UserInfo::fromJson(event.record->id, event.record->toJson());
    } catch (const std::exception& error) {
        qCInfo(lcAuth).noquote() << "A users event that is no user:" << error.what();
        return;
    }
    if (event.action == QStringLiteral("create")) {
        users.append(user);
        return;
    }
    // An update replaces the entry where it stands, so the order is kept; an id that is not listed
    // changes nothing.
    QList<UserInfo> changed = users.values();
    for (UserInfo& listed : changed) {
        if (listed.id == user.id) {
            listed = user;
            users.assign(changed);
            return;
        }
    }
}

QCoro::Task<void> UsersController::deleteUser(UserInfo user)
{
    // Copied first, because user is moved from in the call below while the callback still needs
    // the id.
    const QString id = user.id;
    return rx::runThenCallback(
        SyncService::instance().deleteUser(std::move(user)), weak_from_this(),
        [this, id] {
            QList<UserInfo> kept = users.values();
            kept.removeIf([&](const UserInfo& listed) { return listed.id == id; });
            users.assign(kept);
        },
        [](const std::exception& error) {
            if (const std::optional<QString> message = ServerErrorMessage::firstFieldMessage(error))
                GetViews::showSnackBar(*message);
        });
}
