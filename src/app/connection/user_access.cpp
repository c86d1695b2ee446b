/*
 * Answers rights checks by reading the signed-in user's record afresh on each call. accessEntry()
 * finds the raw entry, hasBit() tests one bit of it, and the public checks turn their enum into a
 * key and a bit. Only isAdmin() lets a missing sign-in escape as an exception; the other checks
 * answer false.
 */
#include "user_access.h"

#include "app/connection/pocketbase_service.h"

#include <QJsonObject>
#include <optional>
#include <stdexcept>

namespace {

// Owner: true. Otherwise the entry under `key` of the signed-in user's access map, or none.
// Never throws: no signed-in user is no right.
std::optional<QJsonValue> accessEntry(const QString& key, bool& owner)
{
    owner = false;
    try {
        if (PermissionsManager::isAdmin()) {
            owner = true;
            // An owner's empty result looks like a missing entry, so callers test `owner` first.
            return std::nullopt;
        }
        const auto user = PocketBaseService::instance().pb().authStore().model();
        // isAdmin() throws on a null model, which is why `user` is not tested again.
        const QJsonValue access = user->data.value(QStringLiteral("access"));
        if (!access.isObject() || !access.toObject().contains(key))
            return std::nullopt;
        return access.toObject().value(key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool hasBit(const QString& key, int bit)
{
    bool owner = false;
    const std::optional<QJsonValue> entry = accessEntry(key, owner);
    if (owner)
        return true;
    if (!entry || !entry->isDouble())
        return false;
    const double mask = entry->toDouble();
    if (mask != double(qint64(mask)))
        return false; // 2.5 is no bit mask
    // With mask 5, update (bit 4) gives 4 and passes, while read (bit 2) gives 0 and fails.
    return (qint64(mask) & bit) != 0;
}

} // namespace

bool PermissionsManager::isAdmin()
{
    const auto user = PocketBaseService::instance().pb().authStore().model();
    if (!user)
        throw std::runtime_error("Nobody is signed in");
    const QJsonValue type = user->data.value(QStringLiteral("account_type"));
    return type.isDouble() && type.toDouble() == 0;
}

bool PermissionsManager::checkModuleAccess(AccessLevel level, ModuleKey module)
{
    return hasBit(enumName(module), bitOf(level));
}

bool PermissionsManager::checkStageAccess(Stages stage)
{
    return hasBit(enumName(stage), bitOf(AccessLevel::update));
}

bool PermissionsManager::moduleHasAnyPermission(ModuleKey module)
{
    bool owner = false;
    const std::optional<QJsonValue> entry = accessEntry(enumName(module), owner);
    return owner || entry.has_value();
}
