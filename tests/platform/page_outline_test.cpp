/*
 * Compares PageOutline::of, which takes the page size, the record count and the chosen fields of
 * the first and last record from raw bytes, with the same facts got by parsing the whole text in
 * Qt. The first test runs both over well-formed pages and wants equal results. The second hands
 * over texts for which no outline may come back, so that a caller can turn to a full parse. Both
 * tests use the same two keys.
 */
#include "platform/pocketbase/page_outline.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using pb::PageOutline;

namespace {

// A record lacking one of these, or holding a number there, makes the outline fail, as the second
// test shows.
const QStringList keys{QStringLiteral("id"), QStringLiteral("updated")};

// The outline as the JSON reader sees the same text.
PageOutline readWhole(const QByteArray& text)
{
    // Text that does not parse gives an empty document here and so an outline of zeros, not an
    // error; the helper suits only texts known to be valid JSON.
    const QJsonObject page = QJsonDocument::fromJson(text).object();
    const QJsonArray items = page.value(QStringLiteral("items")).toArray();
    const auto keysOf = [](const QJsonObject& record) {
        QJsonObject found;
        for (const QString& key : keys)
            found.insert(key, record.value(key));
        return found;
    };
    PageOutline outline;
    outline.perPage = page.value(QStringLiteral("perPage")).toInt();
    outline.count = int(items.size());
    // With no records, first and last stay empty objects; with one record both are taken from it.
    if (!items.isEmpty()) {
        outline.first = keysOf(items.first().toObject());
        outline.last = keysOf(items.last().toObject());
    }
    return outline;
}

} // namespace

TEST(PageOutline, ReadsEveryPageAsTheJsonReaderDoes)
{
    // Where a key is repeated the last value counts, within a record and on the page: the record
    // with two ids yields e1 and t2, and the page with two lists yields f1 with a count of 1.
    const QList<std::pair<const char*, QByteArray>> pages{
        {"a page as the server writes it",
         R"({"items":[{"collectionId":"c1","id":"a1","note":"x","updated":"2024-05-01 04:50:30.005Z"},)"
         R"({"id":"a2","updated":"2024-05-01 04:50:30.010Z","unit_value":[1.5,2,0.5]}],"page":1,"perPage":500,)"
         R"("totalItems":-1,"totalPages":-1})"},
        {"no records", R"({"items":[],"page":1,"perPage":30,"totalItems":-1,"totalPages":-1})"},
        {"one record", R"({"perPage":2,"items":[{"updated":"u","id":"only"}]})"},
        {"texts holding quotes, brackets and backslashes",
         R"({"items":[{"note":"say \"}]\" \\","id":"b1","updated":"t1"},{"note":"ends \\\\","id":"b2",)"
         R"("x":"{[","updated":"t2"},{"id":"b3","note":"\\\"","updated":"t3"}],"perPage":3})"},
        {"records holding objects and lists",
         R"({"items":[{"id":"c1","expand":{"id":"inner","updated":"no","deep":[{"id":"x"},[[]]]},)"
         R"("updated":"t1"},{"states_map":[[1,{"a":"]"}]],"id":"c2","updated":"t2"}],"perPage":500})"},
        {"spaces and lines between everything",
         "{\n  \"items\" : [\n    { \"id\" : \"d1\" ,\t\"updated\" : \"t1\" } ,\r\n    { \"updated\":\"t2\", "
         "\"id\":\"d2\", \"n\": -1.5e3, \"b\": true, \"z\": null }\n  ] ,\n  \"perPage\" : 500\n}\n"},
        {"a key given twice", R"({"items":[{"id":"first","id":"e1","updated":"t1","updated":"t2"}],"perPage":1})"},
        {"a later list of records", R"({"items":[{"id":"old","updated":"t0"}],"items":[{"id":"f1","updated":"t1"}],)"
                                    R"("perPage":1})"},
        {"texts beyond ASCII", "{\"items\":[{\"id\":\"g1\",\"note\":\"\xc3\xa9\xe2\x82\xac\",\"updated\":\"t1\"}],"
                               "\"perPage\":1}"},
    };
    for (const auto& [name, text] : pages) {
        const std::optional<PageOutline> outline = PageOutline::of(text, keys);
        ASSERT_TRUE(outline) << name;
        const PageOutline whole = readWhole(text);
        EXPECT_EQ(outline->perPage, whole.perPage) << name;
        EXPECT_EQ(outline->count, whole.count) << name;
        EXPECT_EQ(outline->first, whole.first) << name;
        EXPECT_EQ(outline->last, whole.last) << name;
    }
    // Fixed values for the first page guard against both readers being wrong in the same way, such
    // as both finding nothing.
    const PageOutline served = *PageOutline::of(pages.first().second, keys);
    EXPECT_EQ(served.count, 2);
    EXPECT_EQ(served.last.value(QStringLiteral("id")).toString(), QStringLiteral("a2"));
}

TEST(PageOutline, LeavesToTheReaderWhatItCannotOutline)
{
    const QList<std::pair<const char*, QByteArray>> texts{
        {"a portal's page", "<html><body>Sign in to the network</body></html>"},
        {"nothing", ""},
        {"an id with an escape", R"({"items":[{"id":"a\u0031","updated":"t"}],"perPage":1})"},
        {"a time that is no text", R"({"items":[{"id":"a","updated":5}],"perPage":1})"},
        {"a record without its time", R"({"items":[{"id":"a"},{"id":"b","updated":"t"}],"perPage":2})"},
        {"a record that is no object", R"({"items":[{"id":"a","updated":"t"},7],"perPage":2})"},
        {"no page size", R"({"items":[{"id":"a","updated":"t"}]})"},
        {"a page size that is no whole number", R"({"items":[],"perPage":2.5})"},
        {"no list of records", R"({"items":{"id":"a","updated":"t"},"perPage":1})"},
        {"a page cut short", R"({"items":[{"id":"a","updated":"t"},{"id":"b","upd)"},
        {"a text never closed", R"({"items":[{"id":"a","updated":"t\"}],"perPage":1})"},
        {"something after the page", R"({"items":[],"perPage":1} {})"},
    };
    for (const auto& [name, text] : texts)
        EXPECT_FALSE(PageOutline::of(text, keys)) << name;
}
