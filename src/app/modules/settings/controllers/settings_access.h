#pragma once

#include <QString>

// Company-wide settings (labels, categories, default specification names, schemas,
// departments) are changed only by users with the settings right; the owner always has it.
namespace SettingsAccess {

inline const QString refusal = QStringLiteral("You need the settings right to change this");

// The update right on the settings module.
bool canChangeCompanySettings();

} // namespace SettingsAccess
