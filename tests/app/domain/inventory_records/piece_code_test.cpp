/*
 * Checks that a piece code, a batch number and a piece number joined by a dash, is split at its
 * last dash and written in the same form. The batch number may hold dashes itself.
 */
#include "app/domain/inventory_records/piece_code.h"

#include <gtest/gtest.h>

TEST(PieceCode, SplitsAtTheLastDash)
{
    struct Case {
        const char* code;
        const char* batchNo;
        std::optional<int> pieceNo;
    };
    // The piece number is missing when the tail is empty, has anything but digits, or exceeds
    // 2147483647; the batch part is still returned.
    for (const Case& k :
         {Case{"A-B-3", "A-B", 3}, Case{"X-0007", "X", 7}, Case{"B-7-12", "B-7", 12}, Case{"B7-0", "B7", 0},
          Case{"-5", "", 5}, Case{"A--4", "A-", 4}, Case{"A-", "A", std::nullopt}, Case{"A-B", "A", std::nullopt},
          Case{"A-1x", "A", std::nullopt}, Case{"A- 1", "A", std::nullopt}, Case{"A-+1", "A", std::nullopt},
          Case{"A-99999999999", "A", std::nullopt}, Case{"A-2147483647", "A", 2147483647},
          Case{"-", "", std::nullopt}}) {
        const std::optional<PieceCode> parts = PieceCode::split(QString::fromLatin1(k.code));
        ASSERT_TRUE(parts) << k.code;
        EXPECT_EQ(parts->batchNo, QString::fromLatin1(k.batchNo)) << k.code;
        EXPECT_EQ(parts->pieceNo, k.pieceNo) << k.code;
    }
    // Without a dash there is no split at all.
    EXPECT_FALSE(PieceCode::split(u"B7"));
    EXPECT_FALSE(PieceCode::split(u""));
}

TEST(PieceCode, IsWrittenWithoutLeadingZerosAndSplitsBack)
{
    EXPECT_EQ(pieceCode(u"B-7", 12), QStringLiteral("B-7-12"));
    EXPECT_EQ(pieceCode(u"X", 7), QStringLiteral("X-7"));
    EXPECT_EQ(PieceCode::split(pieceCode(u"A-B", 3)), (PieceCode{QStringLiteral("A-B"), 3}));
}
