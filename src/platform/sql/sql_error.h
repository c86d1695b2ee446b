#pragma once

#include <QString>
#include <stdexcept>

namespace sql {

// Any failure of the SQL engine: the statement, the opening of the file, a constraint.
class SqlError : public std::runtime_error {
public:
    explicit SqlError(const QString& message, int engineCode = 0)
        : std::runtime_error(message.toStdString()), m_engineCode(engineCode)
    {
    }

    QString message() const { return QString::fromStdString(what()); }
    // The engine's primary result code (SQLITE_CONSTRAINT, ...), 0 when the error is our own.
    int engineCode() const { return m_engineCode; }

private:
    int m_engineCode;
};

// A write refused by the integrity check before any statement was sent.
class InvalidDataError : public SqlError {
public:
    using SqlError::SqlError;
};

// The configured key cannot open the file: it does not decrypt it (or the file is no database
// at all), it is malformed, or the place that keeps it cannot be read. The message is meant
// for the user.
class DatabaseKeyError : public SqlError {
public:
    using SqlError::SqlError;
};

} // namespace sql
