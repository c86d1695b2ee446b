/*
 * Sorts an exception first by its type and then by its engine code into a message for the user, or
 * into none, in which case storeProblemOr() gives the caller's own text.
 */
#include "store_problem.h"

#include "sql_error.h"

#include <sqlite3.h>

namespace sql {

std::optional<QString> storeProblem(const std::exception& error)
{
    // Tested before SqlError, its base class, since the switch below would lose the message it
    // carries.
    if (const auto* keyProblem = dynamic_cast<const DatabaseKeyError*>(&error))
        return keyProblem->message();
    const auto* engineError = dynamic_cast<const SqlError*>(&error);
    if (!engineError)
        return std::nullopt;
    // The low byte is the primary code, also of an extended one: SQLITE_IOERR_READ is 266, and 266
    // & 0xff is 10, SQLITE_IOERR.
    switch (engineError->engineCode() & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("The disk that holds Tarn's data is full, so nothing was saved.\n"
                              "Free some space on it and try again.");
    case SQLITE_IOERR:
        return QStringLiteral("Tarn's data cannot be read or written: the disk reports an error, so nothing was "
                              "saved.\nCheck the disk and try again.");
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return QStringLiteral("Tarn's data can only be read here, so nothing can be saved.\n"
                              "Make the data folder and database.db writable, then start Tarn again.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("Tarn's data store (database.db) is damaged and cannot be read. It was left as it is.\n"
                              "Restore it from a copy, or contact admin.");
    // Errors raised with code 0, such as a missing column, end here too.
    default:
        return std::nullopt;
    }
}

QString storeProblemOr(const std::exception& error, const QString& otherwise)
{
    return storeProblem(error).value_or(otherwise);
}

} // namespace sql
