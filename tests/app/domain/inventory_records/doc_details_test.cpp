/*
 * Checks the nested record of a document's details, which maps batches to statuses and statuses to
 * piece numbers, and the small record of extras beside it. Adding merges at every level and keeps
 * the order in which things were first seen; the JSON is written in that order too, and reading it
 * merges repeated keys the same way.
 */
#include "app/domain/inventory_records/doc_details.h"
#include "app/domain/inventory_records/doc_extras.h"

#include <gtest/gtest.h>

namespace {

// Entries are appended as given, without merging, so a test controls their order exactly.
DocDetailsInventoryStatus statuses(std::initializer_list<std::pair<const char*, QList<int>>> entries)
{
    DocDetailsInventoryStatus result;
    for (const auto& [id, pieces] : entries)
        result.statuses.append({QString::fromLatin1(id), DocDetailsBatchSequence{pieces}});
    return result;
}

} // namespace

TEST(DocDetails, PieceArraysMergeAsAnOrderedSet)
{
    DocDetailsBatchSequence sequence{{3, 1}};
    sequence.addBatchSeq({1, 5});
    EXPECT_EQ(sequence.batchSeq, (QList<int>{3, 1, 5}));
    sequence.addBatchSeq({});
    // The 5 is already there and comes twice in the call as well, yet it is held once; only the 2
    // is added, at the end.
    sequence.addBatchSeq({5, 5, 2});
    EXPECT_EQ(sequence.batchSeq, (QList<int>{3, 1, 5, 2}));
}

TEST(DocDetails, RepeatedBatchesAndStatusesMergeInFirstSeenOrder)
{
    DocDetails details;
    details.add(QStringLiteral("zbatch"), statuses({{"s9", {3, 1}}}));
    details.add(QStringLiteral("abatch"), statuses({{"s2", {4}}}));
    // For s9, {3, 1} and {1, 5} join to {3, 1, 5}. s1 is new to this batch and goes behind s9,
    // although this call lists it first.
    details.add(QStringLiteral("zbatch"), statuses({{"s1", {}}, {"s9", {1, 5}}}));

    EXPECT_EQ(details.batches.size(), 2);
    EXPECT_EQ(details.batches[0].first, QStringLiteral("zbatch"));
    EXPECT_EQ(*details.find(QStringLiteral("zbatch")), statuses({{"s9", {3, 1, 5}}, {"s1", {}}}));
    EXPECT_EQ(details.find(QStringLiteral("zbatch"))->find(QStringLiteral("s9"))->batchSeq, (QList<int>{3, 1, 5}));
    EXPECT_EQ(details.find(QStringLiteral("nobatch")), nullptr);
    EXPECT_EQ(details.find(QStringLiteral("abatch"))->find(QStringLiteral("s9")), nullptr);
    // Entry order is kept, not key order.
    EXPECT_EQ(details.toJson(),
              QStringLiteral(R"({"zbatch":{"s9":{"batch_seq":[3,1,5]},"s1":{"batch_seq":[]}},)"
                             R"("abatch":{"s2":{"batch_seq":[4]}}})"));
}

TEST(DocDetails, JsonRoundTripsInOrderAndReadsOtherWriters)
{
    DocDetails details;
    // An empty piece list and a quote inside a key must both survive the round trip.
    details.add(QStringLiteral("b2"), statuses({{"later", {}}, {"own", {2, 1}}}));
    details.add(QStringLiteral("b1"), statuses({{"x\"y", {7}}}));
    EXPECT_EQ(DocDetails::fromJson(details.toJson()), details);
    EXPECT_EQ(DocDetails::fromJson(QStringLiteral("{}")), DocDetails());

    // The server's spacing, decimals and extra keys read the same; a repeated key merges.
    const DocDetails read = DocDetails::fromJson(
        QStringLiteral(R"( { "b2" : { "later": {"batch_seq": []}, "own": {"note": 1, "batch_seq": [2.0, 1]} },)"
                       R"(   "b1": {"x\"y": {"batch_seq": [7]}}, "b2": {"own": {"batch_seq": [1, 3]}} } )"));
    // The second "b2" adds [1, 3] to the [2, 1] of "own". The 1 is known, so only the 3 is
    // appended, and "b2" keeps its first place.
    DocDetails expected = details;
    expected.batches[0].second.statuses[1].second.batchSeq.append(3);
    EXPECT_EQ(read, expected);
}

TEST(DocDetails, MalformedJsonFails)
{
    // Refused are a wrong type at each level, a missing batch_seq, a fraction, a number in quotes,
    // 1e12 as too large for an int, and a text that lacks its last brace.
    for (const char* text :
         {"", "[]", "{\"b\":[]}", "{\"b\":{\"s\":[1]}}", "{\"b\":{\"s\":{}}}", "{\"b\":{\"s\":{\"batch_seq\":{}}}}",
          "{\"b\":{\"s\":{\"batch_seq\":[1.5]}}}", "{\"b\":{\"s\":{\"batch_seq\":[\"1\"]}}}",
          "{\"b\":{\"s\":{\"batch_seq\":[1e12]}}}", "{\"b\":{\"s\":{\"batch_seq\":[1]}}"}) {
        EXPECT_THROW(DocDetails::fromJson(QString::fromLatin1(text)), std::invalid_argument) << text;
    }
}

TEST(DocExtras, HoldsTheVehicleNumberWhenThereIsOne)
{
    EXPECT_EQ(DocExtras{QStringLiteral("KA 01 \"X\"")}.toJson(), QStringLiteral(R"({"vehicle_no":"KA 01 \"X\""})"));
    EXPECT_EQ(DocExtras{}.toJson(), QStringLiteral("{}"));
    EXPECT_EQ(DocExtras::fromJson(QStringLiteral(R"({"vehicle_no":"KA 01 \"X\""})")).vehicleNo,
              QStringLiteral("KA 01 \"X\""));
    // An empty number is kept as an empty string, unlike a missing key or a null, which both read
    // as no number.
    EXPECT_EQ(DocExtras::fromJson(QStringLiteral(R"({ "other": 1, "vehicle_no" : "" })")).vehicleNo, QString());
    EXPECT_EQ(DocExtras::fromJson(QStringLiteral("{}")).vehicleNo, std::nullopt);
    EXPECT_EQ(DocExtras::fromJson(QStringLiteral(R"({"vehicle_no":null})")).vehicleNo, std::nullopt);
    for (const char* text : {"", "\"KA01\"", "[]", "{\"vehicle_no\":12}"})
        EXPECT_THROW(DocExtras::fromJson(QString::fromLatin1(text)), std::invalid_argument) << text;
}
