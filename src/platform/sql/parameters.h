#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <vector>

struct sqlite3_stmt;

namespace sql {

// The parameters of one prepared statement, set by type. Record writes bind each field from its
// member without a QVariant in between; bound values set by QVariant take the same path.
// Text is converted to UTF-8 into a buffer of the connection that lives until the parameter is
// next bound, so the engine reads it in place. The first failure is kept for the caller.
class Parameters {
public:
    Parameters(sqlite3_stmt* statement, std::vector<QByteArray>& texts) : m_statement(statement), m_texts(texts) {}

    void null(int index);
    void integer(int index, qint64 value);
    void real(int index, double value);
    void text(int index, const QString& value);
    void blob(int index, const QByteArray& value);
    // By the value's type: integers, reals and blobs as such, NULL as NULL, all else as text.
    void value(int index, const QVariant& value);

    // The engine's code of the first bind that failed, else SQLITE_OK.
    int result() const { return m_result; }

private:
    void keep(int rc)
    {
        if (m_result == 0)
            m_result = rc;
    }

    sqlite3_stmt* m_statement;
    std::vector<QByteArray>& m_texts;
    int m_result = 0;
};

} // namespace sql
