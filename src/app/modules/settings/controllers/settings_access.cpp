/*
 * Asks the permissions manager afresh on each call and stores no answer.
 */
#include "settings_access.h"

#include "app/connection/user_access.h"

bool SettingsAccess::canChangeCompanySettings()
{
    return PermissionsManager::checkModuleAccess(AccessLevel::update, ModuleKey::settings);
}
