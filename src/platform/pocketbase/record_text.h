#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

namespace pb {

// One value of a record as the server wrote it, checked but not yet read: a pull reads
// hundreds of thousands of records, and most of their values go straight into a row.
struct ValueText {
    enum class Kind { Missing, Null, False, True, Number, String, Array, Object };

    Kind kind = Kind::Missing;
    QByteArrayView json; // the value's JSON text, a string's with its quotes
    bool escaped = false; // a string whose text holds escapes

    bool isAbsent() const { return kind == Kind::Missing || kind == Kind::Null; }
    // A string's text with its escapes read; "" for any other value, as QJsonValue::toString.
    QString toString() const;
    // A number's value; 0 for any other value.
    double toDouble() const;
    // The value as Qt's JSON reader reads it (undefined when missing): what the reading of a
    // record falls back to for anything it does not take itself, so both read alike.
    QJsonValue toJsonValue() const;
};

// A record's members as written, each key once checked to be plain text (no escapes). The
// texts belong to the page they were read from (PageRecords), which outlives this view.
class RecordText {
public:
    struct Member {
        QByteArrayView key;
        ValueText value;
    };

    RecordText(const Member* begin, const Member* end, QByteArrayView json) : m_begin(begin), m_end(end), m_json(json)
    {
    }

    // The value of `key`; of a key given twice the last, as Qt's reader takes it.
    ValueText value(QByteArrayView key) const
    {
        for (const Member* m = m_end; m != m_begin;) {
            --m;
            if (m->key == key)
                return m->value;
        }
        return {};
    }
    ValueText value(QLatin1StringView key) const { return value(QByteArrayView(key.data(), key.size())); }
    // The record's whole JSON text.
    QByteArrayView json() const { return m_json; }

private:
    const Member* m_begin;
    const Member* m_end;
    QByteArrayView m_json;
};

} // namespace pb
