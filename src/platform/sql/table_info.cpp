/*
 * Turns a table's column list into SQL text, and checks values against the same list before they
 * are written. Fresh tables and added columns both get their definitions from columnSql, so the
 * two spell a column alike. The integrity check gathers what is wrong with the whole write first,
 * then either throws once through refuse or returns the mask of written columns. Bits in that mask
 * are positions in the list, so its order carries meaning.
 */
#include "table_info.h"

#include <QStringList>

namespace sql {

QString quoted(QStringView identifier)
{
    QString out = identifier.toString();
    // A quote inside the name is doubled so that it cannot end the identifier early: a"b becomes
    // "a""b".
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

namespace {

const char* sqlType(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
        return "TEXT";
    case ColumnType::Real:
        return "REAL";
    case ColumnType::Blob:
        return "BLOB";
    case ColumnType::Integer:
    case ColumnType::Boolean:
    case ColumnType::DateTime:
        return "INTEGER";
    }
    return "TEXT";
}

} // namespace

const ColumnSpec* TableInfo::find(QStringView column) const
{
    for (const ColumnSpec& c : columns) {
        if (QLatin1String(c.name) == column)
            return &c;
    }
    return nullptr;
}

QString TableInfo::primaryKey() const
{
    // The first flagged column wins, so the key that createSql writes is a single column.
    for (const ColumnSpec& c : columns) {
        if (c.primaryKey)
            return QLatin1String(c.name);
    }
    return {};
}

QString TableInfo::columnSql(const ColumnSpec& c)
{
    const QString name = QString::fromLatin1(c.name);
    QString sql = quoted(name) + QLatin1Char(' ') + QLatin1String(sqlType(c.type));
    sql += c.nullable ? QLatin1String(" NULL") : QLatin1String(" NOT NULL");
    // The column itself is a plain INTEGER, so without this check the table would accept 2 or -1.
    // SQL lets NULL pass a CHECK, so a nullable column can still hold it.
    if (c.type == ColumnType::Boolean)
        sql += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quoted(name));
    if (c.constraint)
        sql += QLatin1Char(' ') + QLatin1String(c.constraint);
    if (c.defaultSql)
        sql += QLatin1String(" DEFAULT ") + QLatin1String(c.defaultSql);
    return sql;
}

QString TableInfo::createSql() const
{
    QStringList parts;
    for (const ColumnSpec& c : columns)
        parts << columnSql(c);
    parts << QStringLiteral("PRIMARY KEY (%1)").arg(quoted(primaryKey()));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(quoted(name), parts.join(QLatin1String(", ")));
}

QString TableInfo::addColumnSql(QStringView column) const
{
    const ColumnSpec* c = find(column);
    if (!c)
        throw SqlError(QStringLiteral("Table %1 has no column %2").arg(name, column));
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(quoted(name), columnSql(*c));
}

QString TableInfo::prefixedColumns() const
{
    QStringList list;
    for (const ColumnSpec& c : columns) {
        const QString column = QString::fromLatin1(c.name);
        // For table user and column id this gives "user"."id" AS "user.id". The dotted alias is
        // quoted as one identifier, which keeps equal column names of joined tables apart.
        list << QStringLiteral("%1.%2 AS %3")
                    .arg(quoted(name), quoted(column), quoted(QString(name + QLatin1Char('.') + column)));
    }
    return list.join(QLatin1String(", "));
}

quint64 TableInfo::validateIntegrity(const ColumnValues& values, WriteKind kind) const
{
    QStringList problems;
    quint64 written = 0;
    qsizetype previous = -1;
    for (const ColumnValue& v : values) {
        // In column order, the next value's column is found right after the previous one.
        const qsizetype next = previous + 1;
        const ColumnSpec* c =
            next < columns.size() && QLatin1String(columns[next].name) == v.column ? &columns[next] : find(v.column);
        if (!c) {
            problems << QStringLiteral("%1: no such column").arg(v.column);
            continue;
        }
        // Both ways of finding the column yield a pointer into the list's own storage, so the
        // difference is its index.
        const qsizetype position = c - columns.constData();
        // Positions 0, 2, 1 report the last one, since 1 is below 2; a repeated column reports
        // because its position equals the previous one.
        if (position <= previous)
            problems << QStringLiteral("%1: given twice or out of column order").arg(v.column);
        previous = position;
        // Writing the columns at positions 0 and 2 gives the mask 5. The mask has room for
        // positions 0 to 63.
        written |= quint64(1) << position;
        // An invalid value stands for NULL. Its column still counts as written, and the length
        // check is skipped.
        if (!v.value.isValid()) {
            if (!c->nullable)
                problems << QStringLiteral("%1: may not be empty").arg(v.column);
            continue;
        }
        if (c->hasLengthCheck())
            checkLength(*c, v.value.toString().size(), problems);
    }
    // An update may leave columns out, so absent ones matter only for an insert.
    if (kind == WriteKind::Insert) {
        for (int i = 0; i < columns.size(); ++i) {
            if (columns[i].requiredOnInsert() && !(written & (quint64(1) << i)))
                problems << QStringLiteral("%1: is required").arg(QLatin1String(columns[i].name));
        }
    }
    if (!problems.isEmpty())
        refuse(problems);
    return written;
}

void TableInfo::checkLength(const ColumnSpec& c, qsizetype length, QStringList& problems)
{
    // Both limits are inclusive: with 3 and 5, lengths 3 and 5 pass.
    if (length < c.minLength || length > c.maxLength) {
        problems << QStringLiteral("%1: must be %2 to %3 characters long, was %4")
                        .arg(QLatin1String(c.name))
                        .arg(c.minLength)
                        .arg(c.maxLength)
                        .arg(length);
    }
}

void TableInfo::refuse(const QStringList& problems) const
{
    throw InvalidDataError(QStringLiteral("Invalid data for %1: %2").arg(name, problems.join(QLatin1String("; "))));
}

} // namespace sql
