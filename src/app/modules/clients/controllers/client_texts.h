#pragma once

#include "app/domain/constants.h"

#include <QString>

// The words the client screens share.
namespace ClientTexts {

// "customer" or "supplier", as the register's hint and the delete question use it.
inline QString typeName(ClientType type)
{
    return type == ClientType::customer ? QStringLiteral("customer") : QStringLiteral("supplier");
}

// The editor's title, also when it edits.
inline QString editorTitle(ClientType type)
{
    return type == ClientType::customer ? QStringLiteral("Add Customer") : QStringLiteral("Add Supplier");
}

inline const QString hasTransactions =
    QStringLiteral("Client has transactions\nCannot delete client as it has transactions");

} // namespace ClientTexts
