#pragma once

#include <QString>
#include <QStringView>
#include <stdexcept>
#include <utility>
#include <vector>

// A JSON reader that keeps the members of an object in the order of the text. Qt's QJsonObject
// sorts its keys, which loses what stored formats that list things in order rely on.
namespace OrderedJson {

struct Value {
    enum class Type { null, boolean, number, string, array, object };

    Type type = Type::null;
    bool boolean = false;
    double number = 0.0;
    bool integerLiteral = false; // a number written without '.' or exponent, as typed formats tell apart
    QString string;
    std::vector<Value> array;
    std::vector<std::pair<QString, Value>> object; // in text order; a repeated key stays repeated

    bool isWholeNumber() const;
};

struct ParseError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Strict JSON (RFC 8259) with one value and nothing after it but white space; fails with
// ParseError naming the offset. Nesting deeper than 256 levels is refused.
Value parse(QStringView text);
// The same for a text that must hold an object.
Value parseObject(QStringView text);

// `text` as a JSON string literal, quotes included.
QString quote(QStringView text);

} // namespace OrderedJson
