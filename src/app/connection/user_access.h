#pragma once

#include "app/domain/inventory_stage_manager.h"
#include "platform/core/named_enum.h"

// The modules that carry rights; each name is its key in a user's `access` map.
enum class ModuleKey {
    product,
    inventory,
    settings,
    dashboard,
    client,
    stockupdate,
    saleBulkUpdate,
    purchaseBulkUpdate
};
// The rights, with the bits 1, 2, 4 and 8 in `access`.
enum class AccessLevel { create, read, update, delete_ };

template <>
struct EnumNames<ModuleKey> {
    static constexpr std::string_view type = "ModuleKey";
    static constexpr std::array<std::string_view, 8> names{
        "product", "inventory",   "settings",       "dashboard",
        "client",  "stockupdate", "saleBulkUpdate", "purchaseBulkUpdate"};
};
template <>
struct EnumNames<AccessLevel> {
    static constexpr std::string_view type = "AccessLevel";
    static constexpr std::array<std::string_view, 4> names{"create", "read", "update", "delete"};
};

// The rights questions of the screens, answered from the user record of the record-server
// client's auth store. The company's owner passes every check; any failure (nobody signed in,
// no access map, no entry, an entry that is no integer) answers false.
class PermissionsManager {
public:
    PermissionsManager() = delete;

    // The signed-in user is the company's owner (account_type 0); fails when nobody is signed in.
    static bool isAdmin();

    static int bitOf(AccessLevel level) { return 1 << enumIndex(level); }

    static bool checkModuleAccess(AccessLevel level, ModuleKey module);
    // A stage right is the update bit of the stage's entry.
    static bool checkStageAccess(Stages stage);
    // An entry under the module, whatever its value (0 too).
    static bool moduleHasAnyPermission(ModuleKey module);
};
