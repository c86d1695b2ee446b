/*
 * Converts records between the server's JSON and the column values of the local tables. A table's
 * declaration and its overrides are first worked into a Mapping, with fields for sending and one
 * read per column for receiving. toRecordValues walks the fields to build an object; columnValue
 * answers a single column of a received record. Received records come as a QJsonObject or as
 * record text, and the text route settles common values itself and leaves the rest to the JSON
 * route, so both must give the same results. A value that does not fit its field throws TypeError,
 * and a table that cannot be mapped throws logic_error.
 */
#include "server_record.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace ServerRecord {

namespace {

// An array of small whole numbers (a status row's stages) as the JSON writer writes it, without
// building a document for it; none for any other array.
std::optional<QString> wholeNumbersText(const QJsonArray& array)
{
    constexpr double largest = 1e6; // the writer writes these as plain integers, stored either way
    QString text(QLatin1Char('['));
    for (const QJsonValue& element : array) {
        const double number = element.toDouble();
        if (!element.isDouble() || number != std::trunc(number) || std::abs(number) > largest
            || (number == 0 && std::signbit(number)))
            return std::nullopt;
        if (text.size() > 1)
            text += QLatin1Char(',');
        text += QString::number(qint64(number));
    }
    return QString(text + QLatin1Char(']'));
}

// A received JSON value as compact JSON text; a text is taken as the JSON it already holds.
QString compact(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (std::optional<QString> whole = wholeNumbersText(array))
            return *whole;
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // A JSON document holds an array or an object at its top, so a bare value is written inside an
    // array and the brackets are cut off: [12.5] becomes 12.5.
    const QString wrapped = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return wrapped.mid(1, wrapped.size() - 2);
}

[[noreturn]] void typeError(const Mapping& mapping, const Field& field, const QJsonValue& value)
{
    // Names the server's key rather than the local column. The value is shown inside an array, so
    // a null reads as "unexpected value [null]", while an absent key reads as "unexpected missing
    // value".
    throw TypeError(
        QStringLiteral("%1.%2: unexpected %3")
            .arg(mapping.collection, QLatin1String(field.key),
                 value.isUndefined() ? QStringLiteral("missing value")
                                     : QStringLiteral("value ")
                         + QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)))
            .toStdString());
}

// A whole number as the record fields hold them: every whole-number field of the synced records
// is an `int`, so a number beyond it would be stored as another one; none for any other number.
// The range is checked before any cast: casting a double beyond the target type (1e308, 2^63)
// is undefined.
std::optional<qint64> fieldWholeNumber(double number)
{
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    // The range test is written as a negation so that NaN, for which each comparison is false, is
    // refused too. 2147483647 passes; 2147483648 and 1.5 give none.
    if (!(number >= low && number <= high) || number != std::trunc(number))
        return std::nullopt;
    return qint64(number);
}

qint64 wholeNumber(const Mapping& mapping, const Field& field, const QJsonValue& value)
{
    const std::optional<qint64> number = value.isDouble() ? fieldWholeNumber(value.toDouble()) : std::nullopt;
    if (!number)
        typeError(mapping, field, value);
    return *number;
}

QVariant incoming(const Mapping& mapping, const Field& field, const QJsonValue& value)
{
    // Null and a missing key are not strings either, so they throw here unless the case has dealt
    // with them first.
    const auto requireString = [&] {
        if (!value.isString())
            typeError(mapping, field, value);
        return value.toString();
    };
    switch (field.wire) {
    case Wire::TextOrEmpty:
        // Gives a valid value holding an empty text, not a missing value, so the column is still
        // filled.
        if (value.isNull() || value.isUndefined())
            return QString();
        [[fallthrough]];
    case Wire::Text:
        return requireString();
    // Null, a missing key and "" all end as no value. ClientText shares only the second half: it
    // also turns "" into no value, but refuses null or a missing key.
    case Wire::OptionalText:
        if (value.isNull() || value.isUndefined())
            return {};
        [[fallthrough]];
    case Wire::ClientText: {
        const QString text = requireString();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Wire::Integer:
        return wholeNumber(mapping, field, value);
    case Wire::Number:
        if (!value.isDouble())
            typeError(mapping, field, value);
        return value.toDouble();
    case Wire::NumericText: {
        bool ok = value.isDouble();
        const double number = value.isString() ? value.toString().trimmed().toDouble(&ok) : value.toDouble();
        if (!ok)
            typeError(mapping, field, value);
        return number;
    }
    case Wire::Boolean:
        if (!value.isBool())
            typeError(mapping, field, value);
        return qint64(value.toBool() ? 1 : 0);
    case Wire::Date: {
        const QDateTime date = fromWireDate(requireString());
        if (!date.isValid())
            typeError(mapping, field, value);
        // Dates are kept in whole seconds, so the milliseconds are dropped: 1500 ms becomes 1.
        return qint64(date.toMSecsSinceEpoch() / 1000);
    }
    case Wire::JsonText:
        // Bare numbers, booleans and null are refused; an array, an object or a text already
        // holding JSON is accepted.
        if (value.isNull() || value.isUndefined() || value.isBool() || value.isDouble())
            typeError(mapping, field, value);
        return compact(value);
    case Wire::OptionalJsonText:
        if (value.isNull() || value.isUndefined())
            return {};
        return compact(value);
    case Wire::UnitValueText: {
        if (value.isString())
            return value.toString();
        if (!value.isArray())
            typeError(mapping, field, value);
        // Written with a space after each comma, unlike the compact form: [2, 3.5] becomes "[2.0,
        // 3.5]". A text is taken over as it came.
        QString text(QLatin1Char('['));
        for (const QJsonValue& element : value.toArray()) {
            if (text.size() > 1)
                text += QLatin1String(", ");
            // Measures are reals: always printed with their decimal point ("2.0").
            text += element.isDouble() ? sql::doubleText(element.toDouble()) : compact(element);
        }
        return QString(text + QLatin1Char(']'));
    }
    case Wire::OrderOrZero:
        // An absent order is kept as no value; the zero appears only on the way out, in outgoing.
        if (value.isNull() || value.isUndefined())
            return {};
        return wholeNumber(mapping, field, value);
    case Wire::SentOnly:
        return {};
    }
    return {};
}

QJsonValue outgoing(const Field& field, const sql::ColumnSpec& column, const QVariant& value)
{
    // Covers both a stored null and a column the caller's values do not contain.
    if (!value.isValid())
        return field.wire == Wire::OrderOrZero ? QJsonValue(0) : QJsonValue(QJsonValue::Null);
    // The column's type decides here, not the field's carriage. JSON kept in a text column
    // therefore leaves as a string, which the incoming side accepts.
    switch (column.type) {
    case sql::ColumnType::Boolean:
        return value.toLongLong() != 0;
    case sql::ColumnType::DateTime:
        return toWireDate(QDateTime::fromSecsSinceEpoch(value.toLongLong()));
    case sql::ColumnType::Integer:
        return value.toLongLong();
    case sql::ColumnType::Real:
        return value.toDouble();
    default:
        return value.toString();
    }
}

// The carriage of a column's type and nullability; none for a type without a plain one.
std::optional<Wire> plainWire(const sql::ColumnSpec& column)
{
    switch (column.type) {
    case sql::ColumnType::Text:
        return column.nullable ? Wire::OptionalText : Wire::Text;
    case sql::ColumnType::Integer:
        // Neither plain number carriage can take a null, so a nullable number needs an override
        // that says how it travels; without one, derive refuses the table.
        if (column.nullable)
            return std::nullopt;
        return Wire::Integer;
    case sql::ColumnType::Real:
        if (column.nullable)
            return std::nullopt;
        return Wire::Number;
    case sql::ColumnType::Boolean:
        return Wire::Boolean;
    case sql::ColumnType::DateTime:
        return Wire::Date;
    case sql::ColumnType::Blob:
        return std::nullopt;
    }
    return std::nullopt;
}

[[noreturn]] void badForm(const sql::TableInfo& table, const QString& why)
{
    throw std::logic_error(QString(table.name + QLatin1String(": ") + why).toStdString());
}

} // namespace

Mapping derive(const sql::TableInfo& table, const ServerForm& form)
{
    if (table.serverCollection.isEmpty())
        badForm(table, QStringLiteral("no server collection"));
    // A misspelt column name in an override fails here instead of being passed over.
    for (const Override& o : form.overrides)
        if (!table.find(QString::fromLatin1(o.column)))
            badForm(table, QStringLiteral("no column ") + QLatin1String(o.column));

    Mapping mapping{table.serverCollection, {}, form.deleted, form.createdColumn, {}};
    for (const sql::ColumnSpec& column : table.columns) {
        const QLatin1String name(column.name);
        // Not made a field, so the date is never sent; the second loop reads it from the server's
        // own key.
        if (form.createdColumn && name == QLatin1String(form.createdColumn))
            continue;
        const Override* o = nullptr;
        // There is no break, so the last of several overrides for one column counts.
        for (const Override& candidate : form.overrides)
            if (name == QLatin1String(candidate.column))
                o = &candidate;
        // The sync state is the device's own, unless the table says the server keeps it.
        if (!o && name == QLatin1String("action"))
            continue;
        // An override may give only a carriage or only a key, and the other half comes from the
        // declaration. The rename of isdefualt to is_default sets no carriage, so the column's
        // type still chooses it.
        const std::optional<Wire> wire = o && o->wire ? o->wire : plainWire(column);
        if (!wire)
            badForm(table, QStringLiteral("no carriage for ") + name);
        mapping.fields.append(Field{o && o->key ? o->key : column.name, column.name, *wire});
    }
    // Appends one read per column in declaration order, so a read's position in the list is that
    // of its column.
    for (const sql::ColumnSpec& column : table.columns) {
        const QLatin1String name(column.name);
        ColumnRead read;
        // Tested before the fields, so action is not read from the record even where an override
        // sends it, as for client_info.
        if (name == QLatin1String("action")) {
            read.from = ColumnRead::From::SyncState;
        } else if (form.createdColumn && name == QLatin1String(form.createdColumn)) {
            read = {ColumnRead::From::Key, Field{"created", form.createdColumn, Wire::Date}, QStringLiteral("created")};
        } else {
            for (const Field& field : std::as_const(mapping.fields))
                if (name == QLatin1String(field.column)) {
                    read = {ColumnRead::From::Key, field, QString::fromLatin1(field.key)};
                    break;
                }
        }
        mapping.reads.append(read);
    }
    return mapping;
}

QString toWireDate(const QDateTime& date)
{
    // The closing Z is only a letter of the pattern, so the conversion to UTC must come first:
    // 06:50:30 at two hours ahead of UTC is sent as 04:50:30.000Z.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

namespace {

// The instant of the form every server record carries ("2024-05-01 04:50:30.000Z", or with a T),
// read digit by digit: the general parse costs more than converting the rest of a status row.
// None for any other text, which the general parse then reads (or refuses).
std::optional<qint64> plainWireMSecs(QStringView text)
{
    const auto at = [&](qsizetype i) { return text.at(i).unicode(); };
    // The length is tested first because the character reads after it rely on it.
    if (text.size() != 24 || at(4) != '-' || at(7) != '-' || (at(10) != ' ' && at(10) != 'T') || at(13) != ':'
        || at(16) != ':' || at(19) != '.' || at(23) != 'Z')
        return std::nullopt;
    const auto number = [&](qsizetype from, qsizetype digits) {
        int value = 0;
        for (qsizetype i = from; i < from + digits; ++i) {
            if (at(i) < '0' || at(i) > '9')
                return -1;
            value = value * 10 + (at(i) - '0');
        }
        return value;
    };
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2);
    const int minute = number(14, 2);
    const int second = number(17, 2);
    const int ms = number(20, 3);
    // An hour of 24 or a second of 60 is not refused for good: the text goes on to the general
    // parse.
    if (!day.isValid() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || ms < 0)
        return std::nullopt;
    constexpr qint64 julianDayOf1970 = 2440588;
    // Counts days, hours and minutes up to minutes, then milliseconds. For 1970-01-02
    // 01:00:01.500Z that is ((1 * 24 + 1) * 60 + 0) * 60000 + 1000 + 500 = 90001500.
    return (((day.toJulianDay() - julianDayOf1970) * 24 + hour) * 60 + minute) * 60000 + second * 1000 + ms;
}

} // namespace

QDateTime fromWireDate(const QString& text)
{
    if (const std::optional<qint64> ms = plainWireMSecs(text))
        return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    // Reached, for example, by "2024-05-01 04:50:30Z", which has 20 characters and no
    // milliseconds. The space between date and time becomes a T for the ISO parse. Text that
    // neither parse can read gives an invalid date, which the incoming side reports as a
    // TypeError.
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime date = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(iso, Qt::ISODate);
    return date;
}

QJsonObject toRecordValues(const sql::TableInfo& table, const sql::ColumnValues& values, const Mapping& mapping,
                           bool deleting, const QString& userId)
{
    const auto valueOf = [&](const char* column) {
        for (const sql::ColumnValue& v : values) {
            if (v.column == QLatin1String(column))
                return v.value;
        }
        return QVariant();
    };
    QJsonObject record;
    for (const Field& field : mapping.fields) {
        const QVariant value = valueOf(field.column);
        // Leaves the key out altogether, where other fields without a value are sent as null or 0.
        if (field.wire == Wire::OptionalJsonText && !value.isValid())
            continue;
        // The table must be the one the mapping was derived from: the result of find is used
        // without a test, and derive took each field's column from that table.
        record.insert(QLatin1String(field.key), outgoing(field, *table.find(QString::fromLatin1(field.column)), value));
    }
    record.insert(QStringLiteral("user_id"), userId);
    // Always sends isdeleted as true or false, WhenDeleting sends it only as true, and Never
    // leaves it out.
    if (mapping.deleted == DeletedKey::Always || (mapping.deleted == DeletedKey::WhenDeleting && deleting))
        record.insert(QStringLiteral("isdeleted"), deleting);
    return record;
}

namespace {

// An array of small whole numbers written as the JSON writer writes them ("[1,1,3]"): the
// text is then its own compact form (wholeNumbersText).
bool isWholeNumbersText(QByteArrayView json)
{
    if (json.size() < 2 || json.front() != '[' || json.back() != ']')
        return false;
    if (json.size() == 2)
        return true;
    qsizetype i = 1;
    // Each pass reads one number and the mark after it. The closing bracket checked above is
    // neither digit, minus nor comma, so it stops the reading before the end of the text.
    for (;;) {
        const bool negative = json.at(i) == '-';
        if (negative)
            ++i;
        const qsizetype first = i;
        qint64 value = 0;
        // Stopping after eight digits keeps the value from overflowing; a number that long is
        // refused by the next test in any case.
        while (json.at(i) >= '0' && json.at(i) <= '9' && i - first < 8)
            value = value * 10 + (json.at(i++) - '0');
        const qsizetype digits = i - first;
        // Refuses what the JSON writer would spell differently, such as 01 or -0, and numbers
        // above a million. A space gives no digits, so "[1, 3]" is refused too and takes the
        // slower way.
        if (digits == 0 || (digits > 1 && json.at(first) == '0') || value > 1000000 || (negative && value == 0))
            return false;
        if (json.at(i) == ']')
            return i == json.size() - 1;
        if (json.at(i++) != ',')
            return false;
    }
}

QVariant incoming(const Mapping& mapping, const Field& field, const pb::ValueText& value)
{
    using Kind = pb::ValueText::Kind;
    // A case returns only when the value's kind fits. Each break leads to the last line, where the
    // JSON overload reads the value or throws, so errors are raised in one place.
    switch (field.wire) {
    case Wire::TextOrEmpty:
        if (value.isAbsent())
            return QString();
        [[fallthrough]];
    case Wire::Text:
    case Wire::UnitValueText:
        if (value.kind == Kind::String)
            return value.toString();
        break;
    case Wire::OptionalText:
        if (value.isAbsent())
            return {};
        [[fallthrough]];
    case Wire::ClientText:
        if (value.kind == Kind::String) {
            const QString text = value.toString();
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        break;
    case Wire::OrderOrZero:
        if (value.isAbsent())
            return {};
        [[fallthrough]];
    case Wire::Integer:
        // A fraction or a number outside the range of int is not returned here, and the JSON
        // overload then throws for it.
        if (value.kind == Kind::Number)
            if (const std::optional<qint64> number = fieldWholeNumber(value.toDouble()))
                return *number;
        break;
    case Wire::Number:
    case Wire::NumericText:
        // A number sent as text goes on to the JSON overload, which parses it for NumericText and
        // refuses it for Number.
        if (value.kind == Kind::Number)
            return value.toDouble();
        break;
    case Wire::Boolean:
        if (value.kind == Kind::True || value.kind == Kind::False)
            return qint64(value.kind == Kind::True ? 1 : 0);
        break;
    case Wire::Date:
        if (value.kind == Kind::String) {
            const QDateTime date = fromWireDate(value.toString());
            if (date.isValid())
                return qint64(date.toMSecsSinceEpoch() / 1000);
        }
        break;
    case Wire::JsonText:
        if (value.kind == Kind::String)
            return value.toString();
        // Such an array is already in compact form, so its text is copied without building any
        // JSON values.
        if (value.kind == Kind::Array && isWholeNumbersText(value.json))
            return QString::fromLatin1(value.json);
        break;
    case Wire::OptionalJsonText:
    case Wire::SentOnly:
        break;
    }
    // Anything else (another kind, a refused value, a rarer carriage) as Qt reads it.
    return incoming(mapping, field, value.toJsonValue());
}

QJsonValue valueAt(const QJsonObject& record, const ColumnRead& read)
{
    return record.value(read.key);
}

pb::ValueText valueAt(const pb::RecordText& record, const ColumnRead& read)
{
    return record.value(QByteArrayView(read.field.key));
}

// Serves both kinds of record: the record's type picks the valueAt overload, and what that gives
// picks the matching incoming.
template <class Record>
QVariant readColumn(const Record& record, const Mapping& mapping, const ColumnRead& read)
{
    switch (read.from) {
    case ColumnRead::From::Key:
        return incoming(mapping, read.field, valueAt(record, read));
    case ColumnRead::From::SyncState:
        // Whatever the record says, a received row gets 0 as its action.
        return qint64(0);
    case ColumnRead::From::Nothing:
        break;
    }
    return {};
}

} // namespace

QVariant columnValue(const pb::RecordText& record, const Mapping& mapping, const ColumnRead& read)
{
    return readColumn(record, mapping, read);
}

QVariant columnValue(const QJsonObject& record, const Mapping& mapping, const ColumnRead& read)
{
    return readColumn(record, mapping, read);
}

} // namespace ServerRecord
