#pragma once

#include "record_text.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace pb {

// The records of a page: read from the answer's text in one pass into their members, which a
// pull turns into rows without building a JSON document first; or, for a page that pass does
// not take (and pages made here), the objects Qt's JSON reader made. Either way each record can
// be had as an object.
class PageRecords {
public:
    PageRecords() = default;
    PageRecords(QList<QJsonObject> objects) : m_objects(std::move(objects)) {}

    // A list answer's page size and records, when its text is plain JSON (RFC 8259 in valid
    // UTF-8, without noncharacters, lone surrogates, escaped keys, numbers beyond a double or
    // deep nesting), an object whose last `perPage` is a whole number of at least 1 and whose
    // last `items` is a list of objects, each holding a text in every one of `textFields`. None
    // otherwise: Qt's reader then reads the text and tells what is wrong with it.
    struct Read;
    static std::optional<Read> readPage(const QByteArray& text, const QStringList& textFields);

    qsizetype size() const { return m_records.isEmpty() ? m_objects.size() : m_records.size(); }
    bool isEmpty() const { return size() == 0; }
    // The record at `i` as an object.
    QJsonObject at(qsizetype i) const;
    QJsonObject first() const { return at(0); }
    QJsonObject last() const { return at(size() - 1); }
    QList<QJsonObject> objects() const;
    // The record at `i` as written; none for a page of objects.
    std::optional<RecordText> textAt(qsizetype i) const;

private:
    struct Span {
        qsizetype firstMember;
        qsizetype endMember;
        QByteArrayView json;
    };

    QByteArray m_text; // the views below point into it; it is never written again
    QList<RecordText::Member> m_members;
    QList<Span> m_records;
    QList<QJsonObject> m_objects;
};

struct PageRecords::Read {
    PageRecords records;
    int perPage = 0;
};

} // namespace pb
