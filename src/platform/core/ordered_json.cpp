/*
 * Reads JSON text into a Value tree in one recursive pass, and writes strings back as JSON
 * literals. Reader walks the text with a single cursor, m_at, counted in UTF-16 units: read()
 * looks at the next character, picks the kind of value, and calls itself for members and elements.
 * Object members go into a vector as they are met, which keeps text order and repeated keys.
 * Errors leave by exception, so a caller gets a complete tree or none.
 */
#include "ordered_json.h"

#include <charconv>
#include <cmath>
#include <string>

namespace OrderedJson {

namespace {

// The outermost value has depth 0, so a value at depth 256 is still read and one at 257 fails. The
// limit turns very deep text into a ParseError instead of letting the recursion use up the stack.
constexpr int maxDepth = 256;

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

class Reader {
public:
    explicit Reader(QStringView text) : m_text(text) {}

    Value document()
    {
        Value value = read(0);
        skipSpace();
        if (m_at != m_text.size())
            fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw ParseError("JSON: " + std::string(what) + " at offset " + std::to_string(m_at));
    }

    void skipSpace()
    {
        while (m_at < m_text.size()
               && (m_text[m_at] == u' ' || m_text[m_at] == u'\t' || m_text[m_at] == u'\n' || m_text[m_at] == u'\r'))
            ++m_at;
    }

    bool take(char16_t c)
    {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    void expect(char16_t c, const char* what)
    {
        if (!take(c))
            fail(what);
    }

    // What follows the word is not checked here: `truex` reads as true, and the caller then fails
    // on the x.
    bool takeWord(QLatin1String word)
    {
        if (!m_text.mid(m_at).startsWith(word))
            return false;
        m_at += word.size();
        return true;
    }

    Value read(int depth)
    {
        if (depth > maxDepth)
            fail("nesting too deep");
        skipSpace();
        if (m_at >= m_text.size())
            fail("missing value");
        Value value;
        const char16_t c = m_text[m_at].unicode();
        if (c == u'{') {
            ++m_at;
            value.type = Value::Type::object;
            // Handled before the loop, so a comma must be followed by another key: `{"a":1,}`
            // fails with "expected a key".
            if (take(u'}'))
                return value;
            do {
                skipSpace();
                if (m_at >= m_text.size() || m_text[m_at] != u'"')
                    fail("expected a key");
                QString key = readString();
                expect(u':', "expected ':'");
                value.object.emplace_back(std::move(key), read(depth + 1));
            } while (take(u','));
            expect(u'}', "expected ',' or '}'");
        } else if (c == u'[') {
            ++m_at;
            value.type = Value::Type::array;
            if (take(u']'))
                return value;
            // After a comma read() must find a value, so in `[1,]` the `]` falls through to
            // readNumber() and fails there.
            do {
                value.array.push_back(read(depth + 1));
            } while (take(u','));
            expect(u']', "expected ',' or ']'");
        } else if (c == u'"') {
            value.type = Value::Type::string;
            value.string = readString();
        } else if (takeWord(QLatin1String("true"))) {
            value.type = Value::Type::boolean;
            value.boolean = true;
        } else if (takeWord(QLatin1String("false"))) {
            value.type = Value::Type::boolean;
        } else if (takeWord(QLatin1String("null"))) {
            value.type = Value::Type::null;
        } else {
            // Whatever starts no other kind is tried as a number; readNumber() rejects a character
            // that is neither a minus sign nor a digit.
            value.type = Value::Type::number;
            value.number = readNumber(value.integerLiteral);
        }
        return value;
    }

    QString readString()
    {
        ++m_at; // the opening quote
        QString out;
        while (true) {
            if (m_at >= m_text.size())
                fail("unterminated string");
            const char16_t c = m_text[m_at++].unicode();
            if (c == u'"')
                return out;
            if (c < 0x20)
                fail("control character in string");
            if (c != u'\\') {
                out += QChar(c);
                continue;
            }
            if (m_at >= m_text.size())
                fail("unterminated string");
            switch (m_text[m_at++].unicode()) {
            case u'"':
                out += u'"';
                break;
            case u'\\':
                out += u'\\';
                break;
            case u'/':
                out += u'/';
                break;
            case u'b':
                out += u'\b';
                break;
            case u'f':
                out += u'\f';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            case u'u': {
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i, ++m_at) {
                    const int digit = m_at < m_text.size() ? hexDigit(m_text[m_at].unicode()) : -1;
                    if (digit < 0)
                        fail("bad \\u escape");
                    unit = char16_t(unit * 16 + digit);
                }
                out += QChar(unit); // a surrogate pair arrives as two escapes
                break;
            }
            default:
                fail("bad escape");
            }
        }
    }

    // Checks the JSON grammar by hand, then converts the checked slice. integerLiteral tells about
    // spelling, not value: `100` sets it, `1e2` and `100.0` clear it.
    double readNumber(bool& integerLiteral)
    {
        const qsizetype start = m_at;
        auto digits = [this] {
            const qsizetype from = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9')
                ++m_at;
            return m_at - from;
        };
        if (m_at < m_text.size() && m_text[m_at] == u'-')
            ++m_at;
        const qsizetype intStart = m_at;
        const qsizetype intDigits = digits();
        if (intDigits == 0)
            fail("unexpected character");
        // A lone 0 passes, as in `0.5` or `-0`; `012` does not.
        if (intDigits > 1 && m_text[intStart] == u'0')
            fail("leading zero in number");
        integerLiteral = true;
        if (m_at < m_text.size() && m_text[m_at] == u'.') {
            integerLiteral = false;
            ++m_at;
            if (digits() == 0)
                fail("digits expected after '.'");
        }
        if (m_at < m_text.size() && (m_text[m_at] == u'e' || m_text[m_at] == u'E')) {
            integerLiteral = false;
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == u'+' || m_text[m_at] == u'-'))
                ++m_at;
            if (digits() == 0)
                fail("digits expected in exponent");
        }
        // The slice holds ASCII alone by now, so Latin-1 loses nothing. from_chars ignores the
        // locale, so '.' is the decimal point everywhere; `1e400` fits no double and fails.
        const std::string latin = m_text.mid(start, m_at - start).toLatin1().toStdString();
        double number = 0.0;
        const auto result = std::from_chars(latin.data(), latin.data() + latin.size(), number);
        if (result.ec != std::errc() || !std::isfinite(number))
            fail("number out of range");
        return number;
    }

    // A view: the caller's text must stay alive while reading, though the Value returned owns its
    // strings.
    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace

// Goes by value, so `5.0` passes as well as `5`. `1e300` passes too: check the range before
// converting to an integer type.
bool Value::isWholeNumber() const
{
    return type == Type::number && number == std::floor(number);
}

Value parse(QStringView text)
{
    return Reader(text).document();
}

Value parseObject(QStringView text)
{
    Value value = parse(text);
    if (value.type != Value::Type::object)
        throw ParseError("JSON: not an object");
    return value;
}

QString quote(QStringView text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

} // namespace OrderedJson
