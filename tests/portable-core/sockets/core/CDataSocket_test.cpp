/*
 * Pins down three contracts of the data socket base: the numeric values of the special positions,
 * when two frame traits are compatible, and what the default peek reports. The tests share no
 * state, and the last two walk small case tables.
 */
#include "portable-core/sockets/core/CDataSocket.h"

#include <gtest/gtest.h>

#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

TEST(CDataSocket, SpecialPositionsAreWidenedThirtyTwoBitValues)
{
    // The upper half is all ones because the value is sign-extended; a zero-extended 0x80000001
    // would be positive and could be mistaken for a real position.
    EXPECT_EQ(static_cast<uint64_t>(kSequential), 0xFFFFFFFF80000001ull);
    EXPECT_EQ(kInherit, -2147483646);
    EXPECT_LT(kSequential, Int64{0});
}

TEST(CDataSocket, TraitsCompatibility)
{
    const CFrameOps otherOps;
    struct Case {
        CDataTraits a, b;
        bool compatible;
    };
    const CFrameOps* plain = CFrameOps::GetDefault();
    const Case cases[] = {
        {{4, 1, plain}, {4, 1, &otherOps}, true},   // both plain memory: any operations
        {{4, 1, plain}, {4, 0, &otherOps}, false},  // one not plain: same operations needed
        {{4, 0, plain}, {4, 0, plain}, true},
        {{4, 1, plain}, {8, 1, plain}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.IsCompatible(c.b), c.compatible);
        EXPECT_EQ(c.b.IsCompatible(c.a), c.compatible);
    }
}

TEST(CDataSocket, DefaultPeekTakesTheWholeBlock)
{
    CDataSocket socket;
    struct Case {
        Int64 requested, transferred;
        Int64 expected;
    };
    // A real request of 5 is answered in full, while the negative kSequential is no count, so what
    // was already transferred stands.
    for (const Case c : {Case{5, 0, 5}, Case{kSequential, 0, 0}, Case{kSequential, 3, 3}}) {
        CSocketWriteRequest peek(0, c.requested, CFramePointer{});
        peek.mTransferred = c.transferred;
        EXPECT_EQ(socket.ForwardPeek(peek), c.expected);
        EXPECT_EQ(peek.mResult, 0);
        EXPECT_EQ(peek.mTransferred, c.expected);
    }
}

} // namespace
