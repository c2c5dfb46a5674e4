/*
 * Covers the life of a socket request: recording a result, finishing it, raising or reporting a
 * failure, and deriving inner requests that fold back into an outer one. A request starts as
 * pending, with result 1; SetResult stores the outcome and count, and Finish settles them, applies
 * the flags and returns the frames transferred. Derived requests take unspecified settings from
 * the outer request, and a child with a parent set adds its outcome to it.
 */
#include "portable-core/sockets/core/CSocketRequest.h"

#include <gtest/gtest.h>

#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

namespace {

using namespace socket_fixtures;

// The raise rules of Finish: direction x result class x flag bit x agent.
TEST(CSocketRequest, FinishRaisesOnlyTheClassesTheFlagsName)
{
    // kThrows expects the result code itself as an int exception; with kAgent the agent records
    // the code and Finish returns normally; kNothing leaves the failure visible only in mResult.
    enum Outcome { kNothing, kThrows, kAgent };
    struct Case {
        bool write;
        int32_t result;
        int32_t flags;
        bool agent;
        Outcome outcome;
    };
    const int32_t kFailure = static_cast<int32_t>(0x80004005);
    // For reads, 0x10 raises end of stream, 0x20 timeouts and 0x08 other failures. For writes,
    // 0x02 covers end of stream and I/O errors, 0x04 timeouts and 0x01 the rest. The 0x40 bit only
    // bypasses the agent: alone it raises nothing, as the last row shows.
    const Case cases[] = {
        // reads
        {false, kSocketEndOfStream, 0x0010, false, kThrows},
        {false, kSocketEndOfStream, 0x0028, false, kNothing},
        {false, kSocketTimeout, 0x0020, false, kThrows},
        {false, kSocketTimeout, 0x0018, false, kNothing},
        {false, kFailure, 0x0008, false, kThrows},
        {false, kFailure, 0x0037 & ~0x0008, false, kNothing},
        {false, kSocketIOError, 0x0008, false, kThrows},  // not a read's end: a hard failure
        {false, kSocketEndOfStream, 0x0002, false, kNothing},  // write bits do not apply
        // writes
        {true, kSocketIOError, 0x0002, false, kThrows},
        {true, kSocketEndOfStream, 0x0002, false, kThrows},
        {true, kSocketIOError, 0x0015, false, kNothing},
        {true, kSocketTimeout, 0x0004, false, kThrows},
        {true, kSocketTimeout, 0x0003, false, kNothing},
        {true, kFailure, 0x0001, false, kThrows},
        {true, kFailure, 0x0006, false, kNothing},
        // an agent takes the failure unless 0x40 bypasses it
        {false, kSocketEndOfStream, 0x0018, true, kAgent},
        {false, kSocketEndOfStream, 0x0058, true, kThrows},
        {true, kSocketIOError, 0x0002, true, kAgent},
        {true, kSocketIOError, 0x0042, true, kThrows},
        {true, kSocketIOError, 0x0040, true, kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.write ? "write " : "read ") << std::hex << c.result << " flags "
                                        << c.flags << (c.agent ? " agent" : ""));
        CCountedPtr<CTestControlAgent> agent(c.agent ? new CTestControlAgent : nullptr);
        CSocketRequest request(c.write, 0, 10, CFramePointer{}, c.flags);
        request.mControlAgent = agent;
        request.SetResult(c.result, 4, false);
        if (c.outcome == kThrows) {
            try {
                request.Finish();
                ADD_FAILURE() << "no throw";
            } catch (int code) {
                EXPECT_EQ(code, c.result);
            }
        } else {
            // A failure that is not thrown still returns the 4 frames that were moved.
            EXPECT_EQ(request.Finish(), 4);
        }
        if (agent) {
            EXPECT_EQ(agent->mErrors, c.outcome == kAgent ? std::vector<int32_t>{c.result} : std::vector<int32_t>{});
        }
        // The recorded failure survives Finish, even though 4 of 10 frames would also count as a
        // short transfer.
        EXPECT_EQ(request.mResult, c.result);
    }
}

TEST(CSocketRequest, ShortTransfersBecomeEndOfStreamOrIOError)
{
    CSocketReadRequest read(0, 10, CFramePointer{});
    // Result 1 means still pending, so Finish has to decide: 4 of 10 frames is a shortfall, which
    // ends the stream for a read but is an I/O error for a write.
    read.SetResult(1, 4, false);
    EXPECT_EQ(read.Finish(), 4);
    EXPECT_EQ(read.mResult, kSocketEndOfStream);

    CSocketWriteRequest write(0, 10, CFramePointer{});
    write.SetResult(1, 4, false);
    EXPECT_EQ(write.Finish(), 4);
    EXPECT_EQ(write.mResult, kSocketIOError);

    // No shortfall test without a positive request; finishing again is harmless.
    CSocketReadRequest open(0, 0, CFramePointer{});
    open.mTransferred = 7;
    EXPECT_EQ(open.Finish(), 7);
    EXPECT_EQ(open.mResult, 0);
    EXPECT_EQ(open.Finish(), 7);
    EXPECT_EQ(open.mResult, 0);
}

TEST(CSocketRequest, RaiseErrorStaysQuietWhileAnExceptionUnwinds)
{
    struct FinishOnUnwind {
        // A destructor is noexcept by default, so an exception leaving it would end the program.
        // Finish must therefore notice the unwinding and return, although 0x0010 asks it to raise
        // end of stream.
        ~FinishOnUnwind()
        {
            CSocketReadRequest request(0, 10, CFramePointer{}, 0x0010);
            request.Finish();  // would throw end of stream
            finished = true;
        }
        bool& finished;
    };
    bool finished = false;
    try {
        FinishOnUnwind guard{finished};
        throw 7;
    } catch (int code) {
        EXPECT_EQ(code, 7);
    }
    EXPECT_TRUE(finished);
}

TEST(CSocketRequest, SetResultAndMerge)
{
    CSocketReadRequest request(0, 10, CFramePointer{});
    request.mResult = kSocketEndOfStream;
    // Without the force argument a success does not overwrite an earlier failure, but the count is
    // still updated.
    EXPECT_EQ(request.SetResult(0, 5, false), kSocketEndOfStream);
    EXPECT_EQ(request.mTransferred, 5);
    // Forced, the success replaces the failure; a count of -1 leaves the transferred frames alone.
    EXPECT_EQ(request.SetResult(0, -1, true), 0);
    EXPECT_EQ(request.mTransferred, 5);

    CSocketReadRequest source(0, 10, CFramePointer{});
    source.mTransferred = 8;
    source.mAttachment = CCountedPtr<CCountedObject>(new CTestTag);
    CSocketReadRequest target(0, 10, CFramePointer{});
    Int64 frames = -1;
    // A negative frame count is replaced by the source's own 8, which is also written back to the
    // caller's variable.
    EXPECT_EQ(target.MergeResultFrom(source, frames, false), 0);  // pending merges as 0
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(target.mTransferred, 8);
    EXPECT_EQ(target.mAttachment.get(), source.mAttachment.get());

    source.mResult = kSocketTimeout;
    frames = 2;
    EXPECT_EQ(target.MergeResultFrom(source, frames, false), kSocketTimeout);  // a failure always wins
    // A count that is given is used as it stands and replaces the earlier 8; it is not added to
    // it.
    EXPECT_EQ(target.mTransferred, 2);
}

TEST(CSocketRequest, DerivationFollowsTheOuterRequest)
{
    int32_t data[4] = {};
    CSidebandList callerList;
    CSocketReadRequest outer(40, 10, FramesAt(data), 0x0F | 0x40, 1234, &callerList);
    outer.mControlAgent = CCountedPtr<CAbstractControlAgent>(new CTestControlAgent);
    outer.mSidebands.Append({nullptr, 41, 0});

    // Every setting here is a request to inherit: position, sideband list, length and buffer all
    // come from the outer request.
    CSocketWriteRequest inherit(outer, kInherit, nullptr, kSequential, CFramePointer{}, 3, 99);
    EXPECT_EQ(inherit.mPosition, 40);
    EXPECT_EQ(inherit.mRequested, 10);
    EXPECT_EQ(inherit.mSidebandList, &callerList);
    // Of the outer flags 0x4F only the agent bypass 0x40 is handed on, so an inner request does
    // not raise failures on its own. 0x8000 is added here but not in the request derived below.
    EXPECT_EQ(inherit.mFlags, 0x8000 | 0x40);
    EXPECT_EQ(inherit.mDeadline, 1234);
    EXPECT_EQ(inherit.mControlAgent.get(), outer.mControlAgent.get());
    EXPECT_EQ(inherit.mBuffer.mData, data);
    EXPECT_EQ(inherit.mResult, 1);
    EXPECT_EQ(inherit.mAuxParType, 3);
    EXPECT_EQ(inherit.mAuxPar, 99);

    // The outer's own list: the derived request's own list with copies.
    CSocketReadRequest own(outer, 7, &outer.mSidebands, 3, FramesAt(data + 1));
    EXPECT_EQ(own.mSidebandList, &own.mSidebands);
    EXPECT_EQ(own.mSidebands.GetCount(), 1);
    EXPECT_EQ(own.mFlags, 0x40);
    EXPECT_EQ(own.mBuffer.mData, data + 1);

    // The outer request has no real position to hand down, so the derived one falls back to
    // sequential access.
    CSocketReadRequest loose(CSocketReadRequest(kInherit, 1, CFramePointer{}), kInherit, nullptr, 1,
                             CFramePointer{});
    EXPECT_EQ(loose.mPosition, kSequential);
}

TEST(CSocketRequest, FinishFoldsIntoTheParentOnce)
{
    CSidebandList delivered;
    CSocketReadRequest parent(0, 10, CFramePointer{}, 0, kLXTimeStampUnlimited, &delivered);
    CSocketReadRequest child(parent, 0, &parent.mSidebands, 4, CFramePointer{});
    child.mParent = &parent;
    child.mSidebands.Append({nullptr, 2, 0});
    child.SetResult(0, 4, false);
    child.Finish();
    // A second Finish must not fold again, or the parent would count 8 frames and receive the
    // sideband entry twice.
    child.Finish();
    EXPECT_EQ(parent.mTransferred, 4);
    // The child's entry goes past the parent's own list to the list the parent was given by its
    // caller.
    EXPECT_EQ(delivered.GetCount(), 1);
    EXPECT_TRUE(child.mSidebands.IsEmpty());

    CSocketReadRequest failing(parent, 4, nullptr, 6, CFramePointer{});
    failing.mParent = &parent;
    failing.SetResult(kSocketTimeout, 1, false);
    failing.Finish();
    EXPECT_EQ(parent.mResult, kSocketTimeout);
    // A failing child still contributes its frames: 4 + 1 = 5.
    EXPECT_EQ(parent.mTransferred, 5);
}

} // namespace
