#include "page_records.h"

#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace pb {

namespace {

// A forward pass over JSON text that checks each value as it steps over it and builds nothing.
// It takes only plain JSON (see PageRecords::readPage) and gives up on anything else, which
// Qt's reader then decides on: so whatever it takes, Qt's reader takes too, and reads the same.
class Scan {
public:
    explicit Scan(QByteArrayView text) : m_at(reinterpret_cast<const uchar*>(text.data())), m_end(m_at + text.size()) {}

    bool atEnd()
    {
        skipSpace();
        return m_at == m_end;
    }
    bool nextIs(char c)
    {
        skipSpace();
        return m_at != m_end && *m_at == uchar(c);
    }

    // One value of any kind after any space, checked through to its end.
    bool value(ValueText& out, int depth = 0)
    {
        skipSpace();
        if (m_at == m_end)
            return false;
        const uchar* start = m_at;
        switch (*m_at) {
        case '"':
            out.kind = ValueText::Kind::String;
            if (!string(out.escaped))
                return false;
            break;
        case '{':
            out.kind = ValueText::Kind::Object;
            if (!members(depth + 1, [&](QByteArrayView, int inner) {
                    ValueText member;
                    return value(member, inner);
                }))
                return false;
            break;
        case '[':
            out.kind = ValueText::Kind::Array;
            if (!elements(depth + 1, [&](int inner) {
                    ValueText element;
                    return value(element, inner);
                }))
                return false;
            break;
        case 't':
            out.kind = ValueText::Kind::True;
            if (!word("true"))
                return false;
            break;
        case 'f':
            out.kind = ValueText::Kind::False;
            if (!word("false"))
                return false;
            break;
        case 'n':
            out.kind = ValueText::Kind::Null;
            if (!word("null"))
                return false;
            break;
        default:
            out.kind = ValueText::Kind::Number;
            if (!number())
                return false;
        }
        out.json = QByteArrayView(reinterpret_cast<const char*>(start), m_at - start);
        return true;
    }

    // The members of an object, each key (plain text) handed to `member` with the scan standing
    // before its value, which `member` takes.
    template <class F>
    bool members(int depth, F&& member)
    {
        if (depth > maxDepth || !take('{'))
            return false;
        if (take('}'))
            return true;
        do {
            skipSpace();
            const uchar* keyStart = m_at + 1;
            bool escaped = false;
            if (m_at == m_end || *m_at != '"' || !string(escaped) || escaped)
                return false;
            const QByteArrayView key(reinterpret_cast<const char*>(keyStart), m_at - 1 - keyStart);
            if (!take(':') || !member(key, depth))
                return false;
        } while (take(','));
        return take('}');
    }
    // The elements of an array, `element` taking each.
    template <class F>
    bool elements(int depth, F&& element)
    {
        if (depth > maxDepth || !take('['))
            return false;
        if (take(']'))
            return true;
        do {
            if (!element(depth))
                return false;
        } while (take(','));
        return take(']');
    }

    // Where the scan stands: just after what it took last.
    const uchar* at() const { return m_at; }

private:
    static constexpr int maxDepth = 64;

    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    bool take(char c)
    {
        skipSpace();
        if (m_at == m_end || *m_at != uchar(c))
            return false;
        ++m_at;
        return true;
    }
    bool word(const char* text)
    {
        for (; *text; ++text, ++m_at)
            if (m_at == m_end || *m_at != uchar(*text))
                return false;
        return true;
    }

    // Printable ASCII other than the quote and the backslash.
    static constexpr auto plainByte = [] {
        std::array<bool, 256> plain{};
        for (int c = 0x20; c < 0x80; ++c)
            plain[c] = c != '"' && c != '\\';
        return plain;
    }();

    static bool isNonCharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

    int hexDigit()
    {
        if (m_at == m_end)
            return -1;
        const uchar c = *m_at++;
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    // The four hex digits after "\u".
    int codeUnit()
    {
        int unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit();
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    }

    // A string from its opening quote through its closing one: no control character, escapes
    // of the standard's forms with surrogates only in pairs, UTF-8 in its shortest forms.
    bool string(bool& escaped)
    {
        ++m_at; // the opening quote
        escaped = false;
        while (m_at != m_end) {
            // Most of a record's text is plain ASCII between quotes, stepped over at once.
            while (m_at != m_end && plainByte[*m_at])
                ++m_at;
            if (m_at == m_end)
                break;
            const uchar c = *m_at;
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                escaped = true;
                if (++m_at == m_end)
                    return false;
                const uchar e = *m_at++;
                if (e == 'u') {
                    const int unit = codeUnit();
                    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF) || isNonCharacter(char32_t(unit)))
                        return false;
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        if (!word("\\u"))
                            return false;
                        const int low = codeUnit();
                        if (low < 0xDC00 || low > 0xDFFF
                            || isNonCharacter(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00)))
                            return false;
                    }
                } else if (!std::strchr("\"\\/bfnrt", e) || e == 0) {
                    return false;
                }
                continue;
            }
            if (c < 0x80 || !utf8Sequence())
                return false;
        }
        return false;
    }

    // One multi-byte UTF-8 sequence, in its shortest form, of a scalar value that is no
    // noncharacter.
    bool utf8Sequence()
    {
        const uchar lead = *m_at;
        int length = 0;
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        } else {
            return false;
        }
        if (m_end - m_at < length)
            return false;
        for (int i = 1; i < length; ++i) {
            const uchar next = m_at[i];
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || isNonCharacter(c))
            return false;
        m_at += length;
        return true;
    }

    // A number in the standard's form whose value a double holds: a bare "-0" and numbers that
    // overflow or underflow are given up on.
    bool number()
    {
        const uchar* start = m_at;
        const auto digits = [&] {
            const uchar* from = m_at;
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
            return m_at - from;
        };
        if (m_at != m_end && *m_at == '-')
            ++m_at;
        const uchar* integer = m_at;
        const qsizetype integerDigits = digits();
        if (integerDigits == 0 || (integerDigits > 1 && *integer == '0'))
            return false;
        bool plain = integerDigits <= 15;
        if (m_at != m_end && *m_at == '.') {
            ++m_at;
            if (digits() == 0)
                return false;
            plain = false;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (digits() == 0)
                return false;
            plain = false;
        }
        // Whether Qt keeps a bare "-0" as a whole 0 or as -0.0 is its own affair.
        if (*start == '-' && m_at == integer + 1 && *integer == '0')
            return false;
        if (plain)
            return true;
        double value = 0;
        const auto [end, error] =
            std::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(m_at), value);
        return error == std::errc() && end == reinterpret_cast<const char*>(m_at)
            && (value != 0 || !nonZeroDigit(start));
    }
    // Whether a number's text holds a digit other than 0 before any exponent: a value of 0 from
    // such a text underflowed.
    bool nonZeroDigit(const uchar* start) const
    {
        for (const uchar* p = start; p != m_at && *p != 'e' && *p != 'E'; ++p)
            if (*p >= '1' && *p <= '9')
                return true;
        return false;
    }

    const uchar* m_at;
    const uchar* m_end;
};

} // namespace

std::optional<PageRecords::Read> PageRecords::readPage(const QByteArray& text, const QStringList& textFields)
{
    QList<QByteArray> wanted;
    for (const QString& field : textFields)
        wanted << field.toUtf8();
    Read read;
    PageRecords& page = read.records;
    page.m_text = text;
    Scan scan(QByteArrayView(page.m_text.constData(), page.m_text.size()));
    // A record's member takes some 25 bytes of text at least: one reservation mostly serves.
    page.m_members.reserve(page.m_text.size() / 25);
    ValueText perPage;
    bool itemsSeen = false;
    // Anything but a list of records that each hold a text in every one of `textFields` gives
    // the page up to Qt's reader, which then says what is wrong with it.
    const bool scanned = scan.members(1, [&](QByteArrayView key, int depth) {
        if (key == "perPage")
            return scan.value(perPage, depth);
        if (key != "items") {
            ValueText other;
            return scan.value(other, depth);
        }
        // A later `items` replaces an earlier one, as in Qt's reader.
        itemsSeen = true;
        page.m_members.clear();
        page.m_records.clear();
        return scan.nextIs('[') && scan.elements(depth + 1, [&](int inner) {
            if (!scan.nextIs('{'))
                return false;
            const char* brace = reinterpret_cast<const char*>(scan.at());
            const qsizetype firstMember = page.m_members.size();
            const bool object = scan.members(inner + 1, [&](QByteArrayView member, int memberDepth) {
                RecordText::Member m{member, {}};
                if (!scan.value(m.value, memberDepth))
                    return false;
                page.m_members.append(m);
                return true;
            });
            if (!object)
                return false;
            const char* end = reinterpret_cast<const char*>(scan.at());
            page.m_records.append({firstMember, page.m_members.size(), QByteArrayView(brace, end - brace)});
            const RecordText record = *page.textAt(page.m_records.size() - 1);
            return std::all_of(wanted.begin(), wanted.end(), [&](const QByteArray& field) {
                return record.value(QByteArrayView(field)).kind == ValueText::Kind::String;
            });
        });
    });
    if (!scanned || !scan.atEnd() || !itemsSeen || perPage.kind != ValueText::Kind::Number)
        return std::nullopt;
    const double size = perPage.toDouble();
    if (!(size >= 1 && size <= std::numeric_limits<int>::max()) || size != double(int(size)))
        return std::nullopt;
    read.perPage = int(size);
    return read;
}

QJsonObject PageRecords::at(qsizetype i) const
{
    if (m_records.isEmpty())
        return m_objects.at(i);
    const QByteArrayView json = m_records.at(i).json;
    return QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), json.size())).object();
}

QList<QJsonObject> PageRecords::objects() const
{
    if (m_records.isEmpty())
        return m_objects;
    QList<QJsonObject> objects;
    objects.reserve(m_records.size());
    for (qsizetype i = 0; i < m_records.size(); ++i)
        objects << at(i);
    return objects;
}

std::optional<RecordText> PageRecords::textAt(qsizetype i) const
{
    if (m_records.isEmpty())
        return std::nullopt;
    const Span& span = m_records.at(i);
    const RecordText::Member* members = m_members.constData();
    return RecordText(members + span.firstMember, members + span.endMember, span.json);
}

} // namespace pb
