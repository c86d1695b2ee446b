#pragma once

#include "app/database/schema/tables.h"
#include "platform/pocketbase/record_text.h"

#include <QJsonObject>
#include <QList>
#include <optional>
#include <stdexcept>

// How rows travel to and from the record server. A synchronised table's record follows from its
// declaration (its collection and columns); each table states only where the server differs
// from that (server_mappings.cpp). One pair of conversions serves them all.
namespace ServerRecord {

// How one value is carried on the wire.
enum class Wire {
    Text, // required text
    TextOrEmpty, // text; "" when the record has none (a field records of earlier versions lack)
    OptionalText, // text or null; "" comes back as null (a server text field holds no null)
    ClientText, // as OptionalText, but the key must come back with a text
    Integer, // required integer
    Number, // any number, read as a real
    NumericText, // a number or a numeric text, read as a real
    Boolean, // required true/false
    Date, // ISO-8601 UTC with milliseconds out; ISO-8601 (T or blank, optional zone) in
    JsonText, // stored JSON text sent as is; the received JSON value re-encoded compactly
    OptionalJsonText, // as JsonText, but left out when the column is null and null when absent
    UnitValueText, // a text stays as it is; a list becomes "[" + its elements joined by ", " + "]"
    OrderOrZero, // integer or null; a null goes out as 0
    SentOnly, // sent from the row; never read back (the row takes its default)
};

struct Field {
    const char* key;
    const char* column;
    Wire wire;
};

enum class DeletedKey { WhenDeleting, Always, Never };

// Where one column of a row read from a record takes its value.
struct ColumnRead {
    enum class From {
        Key, // the record's value under `key`, carried as `field` says
        SyncState, // none: a row from the server is as on the server
        Nothing, // the column has no key: it reads as null
    };
    From from = From::Nothing;
    Field field{};
    QString key; // built once, not for every record
};

struct Mapping {
    QString collection;
    QList<Field> fields;
    DeletedKey deleted = DeletedKey::WhenDeleting;
    const char* createdColumn = nullptr; // a column taken from the server's own `created` time
    // How a record becomes the table's row, one step per column in the table's order, worked out
    // with the rest of the mapping: a pull reads hundreds of thousands of records.
    QList<ColumnRead> reads;
};

// A column whose server form is not the plain one: another key, or another way to carry it.
struct Override {
    const char* column;
    const char* key = nullptr;
    std::optional<Wire> wire;
};

// Where a table's record departs from its declaration.
struct ServerForm {
    QList<Override> overrides;
    DeletedKey deleted = DeletedKey::WhenDeleting;
    const char* createdColumn = nullptr;
};

// The record of a synchronised table: one key per column, named as the column and carried as
// its type and nullability say (a required text as Text, an optional one as OptionalText, a
// real as Number, a date-time as Date), except `action`, which stays on the device, and the
// created column. Overrides change a column's key or carriage (an override of `action` sends
// it). Fails with std::logic_error for a table without a collection, an override of a column the
// table lacks, or a column with no plain carriage and no override.
Mapping derive(const sql::TableInfo& table, const ServerForm& form = {});

// An incoming record that lacks a required key or holds a value of another type.
class TypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class R>
const Mapping& mappingOf();

QJsonObject toRecordValues(const sql::TableInfo& table, const sql::ColumnValues& values, const Mapping& mapping,
                           bool deleting, const QString& userId);
// The value of the row's column at `read` (one of mapping.reads) from the record, as stored.
QVariant columnValue(const QJsonObject& record, const Mapping& mapping, const ColumnRead& read);
// The same from the record's text as written: the common values are read straight from it,
// any other as Qt's reader reads it, so that both give the same value or the same TypeError.
QVariant columnValue(const pb::RecordText& record, const Mapping& mapping, const ColumnRead& read);

// Row -> the record a push sends for the user `userId`; `deleting` marks it `isdeleted`.
template <sql::Record R>
QJsonObject toRecord(const R& row, const QString& userId, bool deleting = false)
{
    return toRecordValues(sql::tableInfo<R>(), sql::toValues(row), mappingOf<R>(), deleting, userId);
}

// A server record (its flat JSON form, or its text) -> the row, with sync state none; each field
// is set from its column's value by the table's plan (Mapping::reads).
template <sql::Record R, class Source>
R fromRecord(const Source& record)
{
    const Mapping& mapping = mappingOf<R>();
    R row{};
    qsizetype place = 0;
    sql::Schema<R>::table.forEachColumn(
        [&](const auto& c) { c.fromSql(row, columnValue(record, mapping, mapping.reads.at(place++))); });
    return row;
}

// Dates on the wire.
QString toWireDate(const QDateTime& date);
QDateTime fromWireDate(const QString& text); // invalid when the text is no ISO-8601 date-time

} // namespace ServerRecord
