#pragma once

#include "app/domain/constants.h"

#include <QString>

// The name a document's kind is shown under: "Inward", "Dispatch", "Internal" or "Return".
inline QString docTypeDisplayName(DocTypes type)
{
    switch (type) {
    case DocTypes::inward:
        return QStringLiteral("Inward");
    case DocTypes::outward:
        return QStringLiteral("Dispatch");
    case DocTypes::internal:
        return QStringLiteral("Internal");
    case DocTypes::returnDoc:
        return QStringLiteral("Return");
    }
    return {};
}

// The same for a stored kind index; "" for an index that names no kind.
inline QString docTypeDisplayName(int type)
{
    return type >= 0 && type <= enumIndex(DocTypes::returnDoc) ? docTypeDisplayName(DocTypes(type)) : QString();
}
