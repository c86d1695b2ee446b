/*
 * Runs the same page texts through two readers and wants the same outcome: RecordPage::fromText,
 * which tries to keep the records as written, and RecordPage::fromAnswer on a body decoded
 * beforehand. outcomeOf turns either result, a page or an UnexpectedAnswer, into an Outcome, so
 * success and failure compare alike, and show prints it when they differ. A separate flag tells
 * whether the text was kept, since both ways may give equal records.
 */
#include "platform/pocketbase/pocketbase_client.h"
#include "platform/pocketbase/record_service.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// What reading a page came to: its page size and records, or the failure's message.
struct Outcome {
    int perPage = 0;
    QList<QJsonObject> records;
    QString failure;
    bool keptAsWritten = false;

    // keptAsWritten takes no part: the two readers may differ in it while the page they give is
    // the same.
    bool operator==(const Outcome& o) const
    {
        return perPage == o.perPage && records == o.records && failure == o.failure;
    }
};

template <class Read>
Outcome outcomeOf(Read read)
{
    Outcome outcome;
    try {
        // Only UnexpectedAnswer becomes an outcome; another exception type leaves this function
        // and fails the test. If read throws, the page size and records keep their defaults.
        const pb::RecordPage page = read();
        outcome.perPage = page.perPage;
        outcome.records = page.items.objects();
        // A page without records has no text at index 0, so it reports false even when it was read
        // well; that is why the empty page below expects false.
        outcome.keptAsWritten = page.items.textAt(0).has_value();
    } catch (const pb::UnexpectedAnswer& e) {
        outcome.failure = QString::fromUtf8(e.what());
    }
    return outcome;
}

std::string show(const Outcome& o)
{
    QStringList records;
    for (const QJsonObject& record : o.records)
        records << QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
    // Both texts go into one arg call, because a chained call would take a "%3" inside a record
    // for a placeholder.
    return QStringLiteral("perPage %1, records %2, failure '%3'")
        .arg(o.perPage)
        .arg(records.join(QLatin1Char(' ')), o.failure)
        .toStdString();
}

} // namespace

// A page's text read as written gives what Qt's reader gives for it: the same page size and
// records (escapes, text beyond ASCII, keys given twice), and for any text the reading as
// written does not take (an escaped key, a lone surrogate, broken UTF-8, a number no double
// holds, a page that is none), the same page or the same failure, because Qt's reader then reads it.
TEST(PageRecords, ATextReadAsWrittenGivesWhatQtsReaderGives)
{
    const QByteArray record = R"({"id":"r1","updated":"2024-05-01 04:50:30.000Z","n":1})";
    // The items are pasted in unchecked, so a case can break the page: a trailing comma or a bare
    // 5 goes through as given.
    const auto page = [](const QByteArray& items) { return R"({"page":1,"perPage":500,"items":[)" + items + "]}"; };
    struct Case {
        QByteArray text;
        bool keptAsWritten;
    };
    // The numbers show how narrow the line is: -0.0 and 1E-5 are kept, while -0, 1e-400 (too small
    // for a double) and 1e400 (too large) go to Qt's reader. The 100 nested lists are valid JSON
    // and go there too.
    const QList<Case> cases{
        {page(record + "," + record), true},
        {" \n{ \"perPage\" : 2 ,\t\"items\" : [ { \"id\" : \"a\" , \"updated\" : \"b\" , \"x\" : [ 1 , { } ] } ] } "
         "\r\n",
         true},
        {page(R"({"id":"r1","updated":"u","note":"q\"b\\s\/\b\f\n\r\t\u00e9\u20ac\ud83d\ude00 \u0000end"})"), true},
        {page("{\"id\":\"r1\",\"updated\":\"u\",\"note\":\"Gr\xc3\xb6\xc3\x9f"
              "e \xe2\x82\xac \xf0\x9f\x98\x80\"}"),
         true},
        {page(R"({"id":"r1","updated":"u","note":"first","note":"last","id":"r2"})"), true},
        {R"({"items":[{"id":"gone","updated":"u"}],"perPage":5,"items":[{"id":"kept","updated":"u"}]})", true},
        {R"({"perPage":1,"items":[{"id":"a","updated":"u"}],"perPage":3})", true},
        {page(
             R"({"id":"r1","updated":"u","n":[-2,1.5e3,0.25,12345678901234567890,-0.0,1E-5],"o":{"a":{"b":[]}},"t":true,"f":false,"z":null})"),
         true},
        {R"({"perPage":500,"items":[]})", false},
        {page(R"({"i\u0064":"r1","updated":"u"})"), false},
        {page(R"({"id":"r1","updated":"u","note":"\ud800"})"), false},
        {page(R"({"id":"r1","updated":"u","note":"\udc00\ud800"})"), false},
        {page("{\"id\":\"r1\",\"updated\":\"u\",\"note\":\"\xff\"}"), false},
        {page("{\"id\":\"r1\",\"updated\":\"u\",\"note\":\"\xc0\xaf\"}"), false},
        {page("{\"id\":\"r1\",\"updated\":\"u\",\"note\":\"\xed\xa0\x80\"}"), false},
        {page("{\"id\":\"r1\",\"updated\":\"u\",\"note\":\"a\x01z\"}"), false},
        {page(R"({"id":"r1","updated":"u","n":1e400})"), false},
        {page(R"({"id":"r1","updated":"u","n":-0})"), false},
        {page(R"({"id":"r1","updated":"u","n":1e-400})"), false},
        {page(R"({"id":"r1","updated":"u","deep":)" + QByteArray(100, '[') + QByteArray(100, ']') + "}"), false},
        {page(record) + "x", false},
        {page(record + ","), false},
        {R"({"perPage":0,"items":[{"id":"a","updated":"u"}]})", false},
        {R"({"perPage":2.5,"items":[{"id":"a","updated":"u"}]})", false},
        {R"({"perPage":"500","items":[{"id":"a","updated":"u"}]})", false},
        {R"({"items":[{"id":"a","updated":"u"}]})", false},
        {R"({"perPage":500,"items":{"id":"a","updated":"u"}})", false},
        {page(R"(5)"), false},
        {page(R"({"id":"r1"})"), false},
        {page(R"({"id":"r1","updated":7})"), false},
        {"<html><body>Sign in to the network</body></html>", false},
    };
    const QUrl url(QStringLiteral("http://127.0.0.1:8090/api/collections/c/records"));
    for (const Case& c : cases) {
        const pb::RawAnswer answer{c.text, {}};
        const Outcome asWritten = outcomeOf([&] { return pb::RecordPage::fromText(url, answer); });
        const Outcome byQt = outcomeOf([&] {
            return pb::RecordPage::fromAnswer(url, pb::Answer{pb::PocketBaseClient::decodeBody(c.text), {}});
        });
        EXPECT_EQ(asWritten, byQt) << c.text.toStdString() << "\n  as written: " << show(asWritten)
                                   << "\n  by Qt:      " << show(byQt);
        // Without this check a fromText that always fell back to Qt's reader would pass, since the
        // outcomes would still match.
        EXPECT_EQ(asWritten.keptAsWritten, c.keptAsWritten) << c.text.toStdString();
    }
}
