/*
 * Feeds single records to two readers, one working on the raw text of a page and one on a
 * QJsonObject, and compares what comes out. readsAlike makes one comparison for a given row type
 * and reports it as a string, so a test expects "" and prints the difference when there is one.
 * The record lists then go table by table through values that are well formed, unusually written,
 * of the wrong type or absent. Equal refusals count as agreement, so these tests do not settle
 * whether a given record is accepted.
 */
#include "app/database/models/server_mappings.h"
#include "platform/pocketbase/page_records.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// A record read into its row both ways: from its text as written and from the object Qt's
// reader makes of it. Gives what differs, empty when both gave the same row or the same failure.
template <sql::Record R>
std::string readsAlike(const QByteArray& record)
{
    // The text reader takes a record out of a page, so the record is wrapped as the one item of a
    // page.
    const std::optional<pb::PageRecords::Read> page =
        pb::PageRecords::readPage(R"({"perPage":1,"items":[)" + record + "]}", {});
    // Reported as a difference, because without the text the comparison would have nothing to
    // compare.
    if (!page)
        return "the text was not read as written";
    // Generic, so the same steps serve both sources. A TypeError becomes its message beside an
    // empty row; another kind of exception escapes and fails the test.
    const auto read = [](const auto& source) -> std::pair<std::optional<R>, std::string> {
        try {
            return {ServerRecord::fromRecord<R>(source), {}};
        } catch (const ServerRecord::TypeError& e) {
            return {std::nullopt, e.what()};
        }
    };
    const auto [fromText, textFailure] = read(*page->records.textAt(0));
    const auto [fromObject, objectFailure] = read(QJsonDocument::fromJson(record).object());
    // Failures are compared before rows, so that when one side alone refuses, its message is
    // shown. When both refuse alike, both rows are nullopt and the comparison below passes too.
    if (textFailure != objectFailure)
        return "failures differ: '" + textFailure + "' against '" + objectFailure + "'";
    if (fromText != fromObject)
        return "the rows differ";
    return {};
}

} // namespace

// Each carriage of a value, in the forms it comes in and in forms it is refused in, gives the
// same row (or the same refusal) read from the record's text as from Qt's object of it.
TEST(RecordText, ARecordReadsAsTheSameRowFromItsTextAsFromItsObject)
{
    // Ends in a comma, so the text handed to statusWith has to start with a member and may not be
    // empty.
    const QByteArray status = R"("id":"s1","date":"2024-05-01 04:50:30.000Z","parent_status_Id":"p1",)"
                              R"("inventory_id":"i1","created":"2024-05-01 04:50:30.005Z","updated":"x",)";
    const auto statusWith = [&](const QByteArray& rest) { return "{" + status + rest + "}"; };
    const QByteArray plain = R"("note":"Created","unit":1,"used":0,"unit_value":"[1.5, 2.0]","states_map":[1,1,3])";
    const QList<QByteArray> statusRecords{
        statusWith(plain),
        statusWith(
            R"("note":"q\"b\\\/\n\u00e9\ud83d\ude00","unit":2,"used":2.5e1,"unit_value":[1.5,2.0],"states_map":[1, 1, 3])"),
        statusWith("\"note\":\"Gr\xc3\xb6\xc3\x9f"
                   "e\",\"unit\":1,\"used\":-0.0,\"unit_value\":[2],\"states_map\":[]"),
        statusWith(R"("note":"a","note":"b","unit":1,"used":0,"unit_value":"u","states_map":[-3,0,1000000])"),
        statusWith(R"("note":"","unit":1,"used":0,"unit_value":"u","states_map":[1000001])"),
        statusWith(R"("note":"","unit":1,"used":0,"unit_value":"u","states_map":[1.0,2])"),
        statusWith(R"("note":"","unit":1,"used":0,"unit_value":"u","states_map":"[1,1]")"),
        statusWith(R"("note":"","unit":1,"used":0,"unit_value":"u","states_map":{"a":[1]})"),
        statusWith(R"("note":"","unit":1,"used":0,"unit_value":"u","states_map":[true,null,"a"])"),
        statusWith(R"("note":"","unit":1,"used":0,"unit_value":"u","states_map":null)"),
        statusWith(R"("note":"","unit":1,"used":0,"unit_value":"u","states_map":7)"),
        statusWith(R"("note":null,"unit":1,"used":0,"unit_value":"u","states_map":[1])"),
        statusWith(R"("unit":1,"used":0,"unit_value":"u","states_map":[1])"),
        statusWith(R"("note":"","unit":2.5,"used":0,"unit_value":"u","states_map":[1])"),
        statusWith(R"("note":"","unit":2147483648,"used":0,"unit_value":"u","states_map":[1])"),
        statusWith(R"("note":"","unit":"1","used":0,"unit_value":"u","states_map":[1])"),
        statusWith(R"("note":"","unit":1,"used":"3","unit_value":"u","states_map":[1])"),
        statusWith(R"("note":"","unit":1,"used":0,"unit_value":7,"states_map":[1])"),
        statusWith(R"("note":"","unit":1,"used":0,"unit_value":"u","states_map":[1],"made_change":null)"),
        statusWith(R"("note":"","unit":1,"used":0,"unit_value":"u","states_map":[1],"made_change":"m")"),
        R"({"id":"s1","date":"2024-05-01 10:20:30.000+05:30","parent_status_Id":"p","inventory_id":"i","note":"","unit":1,"used":0,"unit_value":"u","states_map":[1]})",
        R"({"id":"s1","date":"2024-13-01 00:00:00.000Z","parent_status_Id":"p","inventory_id":"i","note":"","unit":1,"used":0,"unit_value":"u","states_map":[1]})",
        R"({"id":"s1","date":null,"parent_status_Id":"p","inventory_id":"i","note":"","unit":1,"used":0,"unit_value":"u","states_map":[1]})",
    };
    for (const QByteArray& record : statusRecords)
        EXPECT_EQ(readsAlike<inventory_status_info>(record), "") << record.toStdString();

    for (const char* record :
         {R"({"id":"c1","name":"Metals","product_type":0})", R"({"name":"Metals","product_type":0})",
          R"({"id":"c1","name":null,"product_type":0})", R"({"id":"c1","name":"M","product_type":"0"})",
          R"({"id":"c1","name":"M","product_type":0.5})", R"({"id":"c1","name":"M","product_type":-2147483648})"})
        EXPECT_EQ(readsAlike<category_info>(record), "") << record;

    // Twenty combinations, since order and selected are converted separately; 1e1 is the whole
    // number 10 written with an exponent.
    for (const char* order : {"null", "12", "\"12\"", "1e1", "true"})
        for (const char* selected : {"true", "false", "1", "null"}) {
            const QByteArray record =
                QByteArray(R"({"id":"v1","value":"x","schema_id":"s","inventory_id":"i","selected":)") + selected
                + R"(,"order":)" + order + "}";
            EXPECT_EQ(readsAlike<batch_specification_info>(record), "") << record.toStdString();
        }
    // A missing order is a different case from the null one above.
    EXPECT_EQ(readsAlike<batch_specification_info>(
                  R"({"id":"v1","value":"x","schema_id":"s","inventory_id":"i","selected":true})"),
              "");

    // A quantity may come as a number or as text holding one, so padded text and text that is no
    // number are tried as well.
    for (const char* quantity : {"2", "2.5", "\"2.5\"", "\" 2.5 \"", "\"x\"", "null"}) {
        const QByteArray record = QByteArray(R"({"id":"b1","quantity":)") + quantity
            + R"(,"sale_product":"a","purchase_product":"b","unit":0})";
        EXPECT_EQ(readsAlike<product_schema_info>(record), "") << record.toStdString();
    }

    // Two row types share this loop, and the presence of "dc_no" in the text picks
    // inventory_doc_info. A client record added here must therefore not contain those letters
    // anywhere.
    for (
        const char* record :
        {R"({"id":"d1","type":3,"dc_no":"DOC_9","inventory_date":"2024-05-01 04:50:30.123Z","details":{"b":[1,2]},"invoice_no":null})",
         R"({"id":"d1","type":3,"dc_no":"DOC_9","inventory_date":"2024-05-01 04:50:30.123Z","details":"{}","extras":{"x":"\u00e9"}})",
         R"({"id":"k1","name":"Acme","type":1,"addr1":"Road 1","addr2":"","city":"","state":"S","pin":"","isdeleted":false})",
         R"({"id":"k1","name":"Acme","type":1,"addr1":null})"})
        EXPECT_EQ(QByteArray(record).contains("dc_no") ? readsAlike<inventory_doc_info>(record)
                                                       : readsAlike<client_info>(record),
                  "")
            << record;
}
