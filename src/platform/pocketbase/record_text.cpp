/*
 * Reads single JSON values on demand from the text of a page. It trusts the earlier scan that set
 * `kind` and `escaped` and does not check the text again. The text is a view, so the page's bytes
 * must still exist during each call, while the results own their data.
 */
#include "record_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>

namespace pb {

namespace {

// Expects a hex digit. Setting bit 0x20 lowers a letter's case: 'B' becomes 'b', giving 1 + 10 =
// 11.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

} // namespace

QString ValueText::toString() const
{
    if (kind != Kind::String)
        return {};
    const QByteArrayView text = json.sliced(1, json.size() - 2);
    if (!escaped)
        return QString::fromUtf8(text);
    // Escapes were checked when the text was scanned: each is whole and of the standard's forms.
    QString out;
    out.reserve(text.size());
    // Plain stretches are decoded whole rather than byte by byte, which keeps multi-byte UTF-8
    // characters together.
    qsizetype run = 0; // where the plain text since the last escape starts
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) != '\\') {
            ++i;
            continue;
        }
        out += QString::fromUtf8(text.sliced(run, i - run));
        const char e = text.at(i + 1);
        i += 2;
        switch (e) {
        case 'b':
            out += QChar(u'\b');
            break;
        case 'f':
            out += QChar(u'\f');
            break;
        case 'n':
            out += QChar(u'\n');
            break;
        case 'r':
            out += QChar(u'\r');
            break;
        case 't':
            out += QChar(u'\t');
            break;
        case 'u': {
            char16_t unit = 0;
            for (int k = 0; k < 4; ++k)
                unit = char16_t(unit * 16 + hexValue(text.at(i + k)));
            // Appended as a bare UTF-16 unit, so the two halves of a surrogate pair, written as
            // two escapes, join up in `out`.
            out += QChar(unit);
            i += 4;
            break;
        }
        default:
            out += QLatin1Char(e);
            break; // '"', '\\' or '/'
        }
        run = i;
    }
    out += QString::fromUtf8(text.sliced(run));
    return out;
}

double ValueText::toDouble() const
{
    if (kind != Kind::Number)
        return 0;
    double value = 0;
    // Takes an explicit end, as the view has no terminator, and ignores the locale. On failure
    // `value` stays 0.
    std::from_chars(json.data(), json.data() + json.size(), value);
    return value;
}

QJsonValue ValueText::toJsonValue() const
{
    switch (kind) {
    case Kind::Missing:
        return QJsonValue(QJsonValue::Undefined);
    case Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case Kind::False:
        return false;
    case Kind::True:
        return true;
    default:
        break;
    }
    // Wrapped because the document reader takes only an array or object at the top: 5 is read as
    // [5].
    QByteArray wrapped;
    wrapped.reserve(json.size() + 2);
    wrapped.append('[').append(json.data(), json.size()).append(']');
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

} // namespace pb
