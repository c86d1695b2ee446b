#include "users_controller.h"

#include "app/connection/pocketbase_service.h"
#include "app/connection/server_error_message.h"
#include "app/connection/sync_service.h"
#include "app/widgets/get_views.h"

#include <QDebug>

void UsersController::onReady()
{
    load();
}

QCoro::Task<void> UsersController::load()
{
    const std::weak_ptr<UsersController> alive = weak_from_this();
    loadingType.set(LoadingType::inLoad);
    bool loaded = false;
    QList<UserInfo> listed;
    try {
        listed = co_await SyncService::instance().getUsers();
        loaded = true;
    } catch (const std::exception& error) {
        qInfo().noquote() << "The users cannot be listed:" << error.what();
    }
    auto self = alive.lock();
    if (!self)
        co_return;
    if (loaded) {
        users.assign(listed);
        loadingType.set(LoadingType::loaded);
    } else {
        loadingType.set(LoadingType::faild);
    }
    self.reset();
    // Also after a failed load; the subscription outlives the screen, so it checks for it.
    try {
        const QString topic = QStringLiteral("*");
        const pb::RealtimeCallback onEvent = [alive](const pb::RealtimeEvent& event) {
            if (const auto controller = alive.lock())
                controller->applyEvent(event);
        };
        auto& collection = PocketBaseService::instance().pb().collection(QStringLiteral("users"));
        co_await collection.subscribe(topic, onEvent);
    } catch (const std::exception& error) {
        qInfo().noquote() << "The users' events cannot be followed:" << error.what();
    }
}

void UsersController::applyEvent(const pb::RealtimeEvent& event)
{
    if (event.action == QStringLiteral("delete")) {
        if (!event.record)
            return;
        QList<UserInfo> kept = users.values();
        kept.removeIf([&](const UserInfo& user) { return user.id == event.record->id; });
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
        qInfo().noquote() << "A users event that is no user:" << error.what();
        return;
    }
    if (event.action == QStringLiteral("create")) {
        users.append(user);
        return;
    }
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
    const std::weak_ptr<UsersController> alive = weak_from_this();
    try {
        co_await SyncService::instance().deleteUser(user);
    } catch (const std::exception& error) {
        if (const std::optional<QString> message = ServerErrorMessage::firstFieldMessage(error))
            GetViews::showSnackBar(*message);
        co_return;
    }
    if (const auto self = alive.lock()) {
        QList<UserInfo> kept = self->users.values();
        kept.removeIf([&](const UserInfo& listed) { return listed.id == user.id; });
        self->users.assign(kept);
    }
}
