#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CAbstractControlAgent.h"
#include "portable-core/sockets/core/CSidebandList.h"
#include "portable-core/sockets/core/SocketPositions.h"
#include "portable-core/sound/CFramePointer.h"
#include "portable-core/time/LXTimeStamp.h"

// One transfer through a socket chain: what the caller asks for, and what
// happened. Sockets get requests as constant references and record the
// outcome in the mutable members. A request lives on the caller's stack for
// one transfer and is closed by Finish.
class CSocketRequest {
public:
    using AuxParType = int32_t;

    enum : int32_t {
        kRaiseWriteFailure = 0x0001,  // a write's failure other than short or time-out
        kRaiseWriteShort = 0x0002,    // a write's end of stream or I/O error
        kRaiseWriteTimeout = 0x0004,
        kRaiseReadFailure = 0x0008,   // a read's failure other than end or time-out
        kRaiseReadEnd = 0x0010,
        kRaiseReadTimeout = 0x0020,
        kRaiseBypassAgent = 0x0040,   // throw even when there is an agent
        kRaiseBits = 0x003F,
        kWriteRequest = 0x8000,
    };

    // A request that stands alone. A null list means the request's own list.
    CSocketRequest(bool write, const Int64& position, const Int64& requested, const CFramePointer& buffer,
                   int32_t flags = 0, const LXTimeStamp& deadline = kLXTimeStampUnlimited,
                   CSidebandList* list = nullptr);
    // A request derived from outer. Position kInherit takes the outer's;
    // requested kSequential takes the outer's; a null list means the outer's
    // list in use, the outer's own list means this request's own list (started
    // with copies of its entries); a buffer with null data means the outer's.
    CSocketRequest(const CSocketRequest& outer, bool write, const Int64& position, CSidebandList* list,
                   const Int64& requested, const CFramePointer& buffer, AuxParType auxType = 0,
                   intptr_t auxPar = 0);
    CSocketRequest(const CSocketRequest&) = delete;
    CSocketRequest& operator=(const CSocketRequest&) = delete;
    ~CSocketRequest() = default;

    bool IsWrite() const { return (mFlags & kWriteRequest) != 0; }

    // Stores the code when it is a failure, when the result is pending or when
    // forced; frames >= 0 become the transferred count. Returns the result.
    int32_t SetResult(int32_t code, const Int64& frames, bool force) const;
    // Takes the source's outcome: a negative frames reads the source's count;
    // the source's result (pending as 0) replaces a pending one, or any when
    // it is a failure or forced. Returns the result.
    int32_t MergeResultFrom(const CSocketRequest& source, Int64& frames, bool force) const;
    // Closes the request: a short transfer becomes end of stream (read) or an
    // I/O error (write); entries and counts go to the parent; the failure is
    // raised when the flags ask for its class. Returns the transferred count.
    Int64 Finish() const
    {
        // Every block closes a few requests; most are whole, without a
        // parent or a failure, and close here.
        if (!mParent && mResult >= 0 && (mRequested <= 0 || mTransferred >= mRequested)) {
            mResult = 0;
            return mTransferred;
        }
        return FinishInFull();
    }
    // Throws the code as an int, or hands it to the agent; never while an
    // exception unwinds.
    void RaiseError(int32_t code) const;

    mutable CSidebandList mSidebands;
    const CSocketRequest* mParent = nullptr;
    mutable CCountedPtr<CCountedObject> mAttachment;
    mutable Int64 mTransferred = 0;
    mutable Int64 mPosition = kSequential;
    mutable int32_t mResult = 1;
    LXTimeStamp mDeadline = kLXTimeStampUnlimited;
    CCountedPtr<CAbstractControlAgent> mControlAgent;
    CSidebandList* mSidebandList = nullptr;
    Int64 mRequested = 0;
    int32_t mFlags = 0;
    AuxParType mAuxParType = 0;
    intptr_t mAuxPar = 0;
    CFramePointer mBuffer;
    // Frames already added to the parent's count, so a second Finish adds
    // only what came since.
    mutable Int64 mFoldedIntoParent = 0;

private:
    Int64 FinishInFull() const;
};

// Requests are made for every block of every transfer, so their making stays
// in line with the caller.
inline CSocketRequest::CSocketRequest(bool write, const Int64& position, const Int64& requested,
                                      const CFramePointer& buffer, int32_t flags, const LXTimeStamp& deadline,
                                      CSidebandList* list)
    : mPosition(position),
      mDeadline(deadline),
      mSidebandList(list ? list : &mSidebands),
      mRequested(requested),
      mFlags(write ? (flags | kWriteRequest) : (flags & ~kWriteRequest)),
      mBuffer(buffer)
{
}

inline CSocketRequest::CSocketRequest(const CSocketRequest& outer, bool write, const Int64& position,
                                      CSidebandList* list, const Int64& requested, const CFramePointer& buffer,
                                      AuxParType auxType, intptr_t auxPar)
    : mDeadline(outer.mDeadline),
      mControlAgent(outer.mControlAgent),
      mAuxParType(auxType),
      mAuxPar(auxPar)
{
    mPosition = position == kInherit ? outer.mPosition : position;
    if (mPosition == kInherit)
        mPosition = kSequential;

    if (!list) {
        mSidebandList = outer.mSidebandList;
    } else if (list == &outer.mSidebands) {
        mSidebandList = &mSidebands;
        mSidebands.AppendAll(outer.mSidebands);
    } else {
        mSidebandList = list;
    }

    mRequested = requested == kSequential ? outer.mRequested : requested;
    const int32_t flags = outer.mFlags & ~kRaiseBits;
    mFlags = write ? (flags | kWriteRequest) : (flags & ~kWriteRequest);
    mBuffer = buffer.mData ? buffer : outer.mBuffer;
}

// Every block of a transfer sets and merges results a few times.
inline int32_t CSocketRequest::SetResult(int32_t code, const Int64& frames, bool force) const
{
    if (code < 0 || mResult == 1 || force)
        mResult = code;
    if (frames >= 0)
        mTransferred = frames;
    return mResult;
}

inline int32_t CSocketRequest::MergeResultFrom(const CSocketRequest& source, Int64& frames, bool force) const
{
    if (frames < 0)
        frames = source.mTransferred;
    const int32_t theirs = source.mResult == 1 ? 0 : source.mResult;
    if (mResult == 1 || theirs < 0 || force)
        mResult = theirs;
    if (frames >= 0)
        mTransferred = frames;
    if (!mAttachment)
        mAttachment = source.mAttachment;
    return mResult;
}
