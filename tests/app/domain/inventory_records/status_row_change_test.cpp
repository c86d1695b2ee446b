/*
 * Checks when one change of a stock row counts as giving back what an earlier change consumed. A
 * change holds stage moves of pieces, the amount added to or taken from each piece, and the change
 * of `used`; givesBack compares all three with the consumption it is asked about.
 */
#include "app/domain/inventory_records/status_row_change.h"

#include <gtest/gtest.h>

namespace {

using Change = StatusRowChange;
using Move = StatusRowChange::Move;

constexpr Stages stock = Stages::purchaseStock;
constexpr Stages usedUp = Stages::purchaseUsed;

// A production drew 4 kg from piece 1 and emptied piece 2's 2.5 kg.
const Change consumption{{Move{2, stock, usedUp}}, {{1, -4.0}, {2, -2.5}}, 6.5};

} // namespace

// A deleted production gives back what it consumed; a kept one takes back only the give-back
// that returns exactly that, whatever else a row of the material batch changed.
TEST(StatusRowChange, AGiveBackIsTheExactOppositeOfTheConsumption)
{
    struct Case {
        const char* name;
        Change giveBack;
        Change of = consumption;
        bool gives;
    };
    // The amounts must be the negatives, piece by piece and in any order: -4.0, -2.5 and `used`
    // +6.5 call for 4.0, 2.5 and -6.5. Tiny differences pass, as 3.999 for 4.0 does. A move may
    // only bring a piece from used up to stock, and only one that gets an amount back, so piece 3
    // fails; the move may also be absent. The change given back must itself be a consumption,
    // which a receipt or a plain move is not.
    const Case cases[] = {
        {"the exact opposite", {{Move{2, usedUp, stock}}, {{1, 4.0}, {2, 2.5}}, -6.5}, consumption, true},
        {"in the other order, rounding apart", {{Move{2, usedUp, stock}}, {{2, 2.5}, {1, 3.999}}, -6.5001},
         consumption, true},
        {"a piece the consumption left used up (emptied meanwhile by another)",
         {{Move{1, usedUp, stock}}, {{1, 4.0}, {2, 2.5}}, -6.5}, consumption, true},
        {"piece 2 left used up", {{}, {{1, 4.0}, {2, 2.5}}, -6.5}, consumption, true},
        {"one kilogram less", {{}, {{1, 3.0}, {2, 2.5}}, -5.5}, consumption, false},
        {"`used` not lowered by all", {{}, {{1, 4.0}, {2, 2.5}}, -4.0}, consumption, false},
        {"one piece short", {{}, {{1, 4.0}}, -6.5}, consumption, false},
        {"a piece more", {{}, {{1, 4.0}, {2, 2.5}, {3, 1.0}}, -6.5}, consumption, false},
        {"another piece", {{}, {{1, 4.0}, {3, 2.5}}, -6.5}, consumption, false},
        {"a move of its own", {{Move{1, stock, Stages::purchaseScrap}}, {{1, 4.0}, {2, 2.5}}, -6.5}, consumption,
         false},
        {"refilling a piece it gives nothing", {{Move{3, usedUp, stock}}, {{1, 4.0}, {2, 2.5}}, -6.5}, consumption,
         false},
        {"a second consumption", consumption, consumption, false},
        {"of a receipt's addition", {{}, {{1, -4.0}}, 0.0}, Change{{}, {{1, 4.0}}, 0.0}, false},
        {"of a plain move", {{Move{1, usedUp, stock}}, {}, 0.0}, Change{{Move{1, stock, usedUp}}, {}, 0.0}, false},
        {"of a consumption that moved a piece elsewhere", {{}, {{1, 4.0}}, -4.0},
         Change{{Move{1, stock, Stages::purchaseScrap}}, {{1, -4.0}}, 4.0}, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.giveBack.givesBack(k.of), k.gives) << k.name;
}
