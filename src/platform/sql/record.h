#pragma once

#include "column.h"
#include "table_info.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QStringList>
#include <array>
#include <optional>
#include <tuple>

namespace sql {

// The declaration of one table: its SQL name, the names of its record and companion, its
// columns in order, and the record-server collection its rows are replicated to (none for a
// table kept on the device only). Each record type specialises Schema<R> with one of these.
template <class R, class... Cols>
struct TableDef {
    const char* name;
    const char* recordName;
    const char* companionName;
    std::tuple<Cols...> columns;
    const char* serverCollection = nullptr;

    static constexpr std::size_t columnCount = sizeof...(Cols);

    constexpr TableDef syncedAs(const char* collection) const
    {
        TableDef t = *this;
        t.serverCollection = collection;
        return t;
    }

    template <class F>
    void forEachColumn(F&& f) const
    {
        std::apply([&](const auto&... c) { (f(c), ...); }, columns);
    }
};

template <class R, class... Cols>
constexpr TableDef<R, Cols...> table(const char* name, const char* recordName, const char* companionName, Cols... cols)
{
    return TableDef<R, Cols...>{name, recordName, companionName, std::tuple<Cols...>(cols...)};
}

// Specialised next to every record: `static constexpr auto table = sql::table<R>(...)`.
template <class R>
struct Schema;

template <class R>
concept Record = requires
{
    Schema<R>::table;
};

template <Record R>
const TableInfo& tableInfo()
{
    static const TableInfo info = [] {
        TableInfo t;
        t.name = QLatin1String(Schema<R>::table.name);
        t.recordName = QLatin1String(Schema<R>::table.recordName);
        t.companionName = QLatin1String(Schema<R>::table.companionName);
        t.serverCollection = QLatin1String(Schema<R>::table.serverCollection);
        Schema<R>::table.forEachColumn([&](const auto& c) {
            t.columns << c.spec;
            t.columnNames << QLatin1String(c.spec.name);
        });
        return t;
    }();
    return info;
}

// The record-server collection of the table's rows; empty for a table kept on the device only.
template <Record R>
const QString& collectionOf()
{
    return tableInfo<R>().serverCollection;
}

// Every field that is not empty; empty optional fields are left out, so an upsert keeps what
// the stored row holds there.
template <Record R>
ColumnValues toValues(const R& record)
{
    ColumnValues values;
    values.reserve(Schema<R>::table.columnCount);
    const QStringList& names = tableInfo<R>().columnNames;
    int place = 0;
    Schema<R>::table.forEachColumn([&](const auto& c) {
        if (!c.isEmpty(record))
            values.append({names.at(place), c.toSql(record)});
        ++place;
    });
    return values;
}

// Reads a record from a result row; in a joined select each column is under "prefix.column".
template <Record R>
R fromRow(const SqlRow& row, QStringView prefix = {})
{
    R record{};
    if (prefix.isEmpty()) {
        // A plain select of the table gives its columns in the table's order: each name is
        // looked for at its own place first, without building a text for it.
        int place = 0;
        Schema<R>::table.forEachColumn(
            [&](const auto& c) { c.fromSql(record, row.value(QLatin1StringView(c.spec.name), place++)); });
        return record;
    }
    Schema<R>::table.forEachColumn([&](const auto& c) {
        const QString name = prefix.toString() + QLatin1Char('.') + QLatin1String(c.spec.name);
        c.fromSql(record, row.value(name));
    });
    return record;
}

// Reads records from the rows of one statement whose columns include the table's, each field
// straight from its column. The columns are found by name once, at the first row.
template <Record R>
class RecordReader {
public:
    R read(const ResultRow& row)
    {
        if (!m_places) {
            m_places.emplace();
            int place = 0;
            Schema<R>::table.forEachColumn([&](const auto& c) {
                (*m_places)[std::size_t(place)] = row.indexOf(QLatin1StringView(c.spec.name), place);
                ++place;
            });
        }
        R record{};
        std::size_t place = 0;
        Schema<R>::table.forEachColumn([&](const auto& c) { c.read(record, row, (*m_places)[place++]); });
        return record;
    }

private:
    std::optional<std::array<int, Schema<R>::table.columnCount>> m_places;
};

// The integrity check (TableInfo::validateIntegrity) of a write of every column of `record`:
// every column is present and only optional fields, whose columns take NULL, can be empty, so
// what is left to check is the length of each field that has a limit.
template <Record R>
void validateWhole(const R& record)
{
    QStringList problems;
    Schema<R>::table.forEachColumn([&](const auto& c) {
        if (c.spec.hasLengthCheck() && !c.isEmpty(record))
            TableInfo::checkLength(c.spec, c.toSql(record).toString().size(), problems);
    });
    if (!problems.isEmpty())
        tableInfo<R>().refuse(problems);
}

// "category_info(id: x, name: y, ...)"; empty values print as null.
template <Record R>
QString toText(const R& record)
{
    QStringList parts;
    Schema<R>::table.forEachColumn(
        [&](const auto& c) { parts << QLatin1String(c.spec.field) + QLatin1String(": ") + c.text(record); });
    return QLatin1String(Schema<R>::table.recordName) + QLatin1Char('(') + parts.join(QLatin1String(", "))
        + QLatin1Char(')');
}

// The record's own JSON form: camelCase keys, date-times in milliseconds, empty fields null.
template <Record R>
QJsonObject toJson(const R& record)
{
    QJsonObject json;
    Schema<R>::table.forEachColumn([&](const auto& c) { json.insert(QLatin1String(c.spec.field), c.json(record)); });
    return json;
}

template <Record R>
size_t recordHash(const R& record, size_t seed = 0)
{
    QtPrivate::QHashCombine combine;
    Schema<R>::table.forEachColumn([&](const auto& c) { seed = combine(seed, c.toSql(record).toString()); });
    return seed;
}

} // namespace sql
