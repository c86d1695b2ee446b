#include "page_outline.h"

#include <QList>

#include <cstring>

namespace pb {

namespace {

// A forward pass over JSON text that builds nothing: strings are found by their closing quote,
// values other than the few looked at are stepped over by their brackets.
class Pass {
public:
    explicit Pass(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    bool failed() const { return m_failed; }
    bool atEnd()
    {
        skipSpace();
        return m_at == m_end;
    }

    // Takes `c` after any space; fails when something else stands there.
    bool take(char c)
    {
        skipSpace();
        if (m_at == m_end || *m_at != c)
            return fail();
        ++m_at;
        return true;
    }
    // Whether `c` stands next (after any space), taken when it does.
    bool taking(char c)
    {
        skipSpace();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    bool nextIs(char c)
    {
        skipSpace();
        return m_at != m_end && *m_at == c;
    }

    // A string's text between its quotes, as written; `escaped` tells whether it holds escapes.
    bool string(QByteArrayView& text, bool& escaped)
    {
        if (!take('"'))
            return false;
        const char* start = m_at;
        escaped = false;
        for (;;) {
            const auto* quote = static_cast<const char*>(std::memchr(m_at, '"', size_t(m_end - m_at)));
            if (!quote)
                return fail();
            // A quote after an odd number of backslashes is part of the text.
            const char* before = quote;
            while (before > start && before[-1] == '\\')
                --before;
            m_at = quote + 1;
            if ((quote - before) % 2 == 0)
                break;
        }
        text = QByteArrayView(start, m_at - 1 - start);
        escaped = std::memchr(text.data(), '\\', size_t(text.size())) != nullptr;
        return true;
    }

    // Steps over one value of any kind.
    bool skipValue()
    {
        skipSpace();
        if (m_at == m_end)
            return fail();
        if (*m_at == '"') {
            QByteArrayView text;
            bool escaped = false;
            return string(text, escaped);
        }
        if (*m_at != '{' && *m_at != '[') {
            const char* start = m_at;
            while (m_at != m_end && !std::strchr(",:}] \t\r\n", *m_at))
                ++m_at;
            return m_at != start || fail();
        }
        int depth = 0;
        while (m_at != m_end) {
            const char c = *m_at;
            if (c == '"') {
                QByteArrayView text;
                bool escaped = false;
                if (!string(text, escaped))
                    return false;
                continue;
            }
            ++m_at;
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return true;
        }
        return fail();
    }

    // A whole number, as the page size is written.
    bool wholeNumber(int& number)
    {
        skipSpace();
        const char* start = m_at;
        qint64 value = 0;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9' && value < (qint64(1) << 31))
            value = value * 10 + (*m_at++ - '0');
        if (m_at == start || value >= (qint64(1) << 31) || (m_at != m_end && !std::strchr(",} \t\r\n", *m_at)))
            return fail();
        number = int(value);
        return true;
    }

    // The members of an object, each key handed to `member` with the pass standing before its value,
    // which `member` takes.
    template <class F>
    bool members(F&& member)
    {
        if (!take('{'))
            return false;
        if (taking('}'))
            return true;
        do {
            QByteArrayView key;
            bool escaped = false;
            if (!string(key, escaped) || !take(':'))
                return false;
            // An escaped key is read as none of those looked for; the whole reading then decides.
            if (!member(escaped ? QByteArrayView() : key))
                return false;
        } while (taking(','));
        return take('}');
    }

private:
    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }
    bool fail()
    {
        m_failed = true;
        return false;
    }

    const char* m_at;
    const char* m_end;
    bool m_failed = false;
};

// The texts of `keys` in one record, as written; a key whose value is no plain text stays empty
// and marks the record as not outlined.
struct KeyTexts {
    QList<QByteArrayView> texts;
    QList<bool> plain;

    bool complete() const { return !plain.contains(false); }
    QJsonObject object(const QStringList& keys) const
    {
        QJsonObject object;
        for (qsizetype i = 0; i < keys.size(); ++i)
            object.insert(keys.at(i), QString::fromUtf8(texts.at(i)));
        return object;
    }
};

} // namespace

std::optional<PageOutline> PageOutline::of(QByteArrayView json, const QStringList& keys)
{
    QList<QByteArray> wanted;
    for (const QString& key : keys)
        wanted << key.toUtf8();
    Pass pass(json);
    PageOutline outline;
    bool perPageSeen = false;
    bool itemsSeen = false;
    KeyTexts first;
    KeyTexts last;
    const bool read = pass.members([&](QByteArrayView key) {
        if (key == "perPage") {
            perPageSeen = true;
            return pass.wholeNumber(outline.perPage);
        }
        if (key != "items")
            return pass.skipValue();
        // A later `items` replaces an earlier one, as in the reader.
        itemsSeen = true;
        outline.count = 0;
        if (!pass.take('['))
            return false;
        if (pass.taking(']'))
            return true;
        do {
            KeyTexts record{QList<QByteArrayView>(wanted.size()), QList<bool>(wanted.size(), false)};
            if (!pass.nextIs('{'))
                return false;
            const bool recordRead = pass.members([&](QByteArrayView member) {
                const qsizetype index = wanted.indexOf(member);
                if (member.isNull() || index < 0)
                    return pass.skipValue();
                if (!pass.nextIs('"')) {
                    record.plain[index] = false;
                    return pass.skipValue();
                }
                bool escaped = false;
                if (!pass.string(record.texts[index], escaped))
                    return false;
                record.plain[index] = !escaped;
                return true;
            });
            if (!recordRead)
                return false;
            if (outline.count == 0)
                first = record;
            last = std::move(record);
            ++outline.count;
        } while (pass.taking(','));
        return pass.take(']');
    });
    if (!read || pass.failed() || !pass.atEnd() || !perPageSeen || !itemsSeen)
        return std::nullopt;
    if (outline.count > 0) {
        if (!first.complete() || !last.complete())
            return std::nullopt;
        outline.first = first.object(keys);
        outline.last = last.object(keys);
    }
    return outline;
}

} // namespace pb
