#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CAbstractControlAgent.h"
#include "portable-core/sockets/core/CDataPullSocket.h"
#include "portable-core/sockets/core/CSidebandEntry.h"
#include "portable-core/sockets/core/CSidebandList.h"
#include "portable-core/sound/CFrameBlock.h"
#include "portable-core/time/LXTimeStamp.h"

// A read-ahead window over a source socket: its owner fills it, looks at the
// frames where they lie, then consumes or seeks. Zero frames before and
// after the data area let filters look a fixed distance either way without
// bounds checks. Not a socket; the owner serialises all calls.
class CDataCachingBuffer : public CDataTraits {
public:
    // Throws 0x80004003 for a null source, kSocketParameterError for negative
    // sizes.
    CDataCachingBuffer(const CCountedPtr<CDataPullSocket>& source, const Int64& capacity, const Int64& granule,
                       int minimumGranules, const Int64& tail, const Int64& lead);
    virtual ~CDataCachingBuffer();
    CDataCachingBuffer(const CDataCachingBuffer&) = delete;
    CDataCachingBuffer& operator=(const CDataCachingBuffer&) = delete;

    virtual Int64 GetAvailable() const { return mWriteIndex - mReadIndex; }
    virtual Int64 GetCapacity() const { return mCapacity; }
    // Frames still to come, buffered or not; 0x7FFFFFFF when the length is unknown.
    virtual Int64 GetRemaining() const;
    // Makes up to count frames available and returns how many are; count is
    // written back clamped. Non-exact fills without a deadline read whole
    // granules.
    virtual Int64 Fill(Int64& count, bool allowGrowth, bool exact);
    virtual Int64 Fill(Int64& count, const LXTimeStamp& deadline, const CCountedPtr<CAbstractControlAgent>& agent,
                       bool allowGrowth, bool exact);
    // Returns the new position.
    virtual Int64 Consume(const Int64& frames);
    // Null data past the available frames; a negative offset reaches into the
    // zero frames before them.
    virtual CFramePointer GetFrames(const Int64& offset) const;
    virtual void* GetFramePointer(const Int64& offset) const;
    virtual Int64 GetSourceLength() const { return mSourceLength; }
    // Copies the entries of [position, position + frames) into the target.
    virtual Int64 TakeSidebands(CSidebandList& target, const Int64& frames, Int64& position);
    virtual CSidebandEntry GetSidebandAt(const Int64& position) const;
    // Stream position of the first available frame.
    virtual Int64 GetPosition() const { return mSourcePosition - (mWriteIndex - mReadIndex); }
    virtual Int64 Seek(Int64& position);
    // Shortens the known length by frames; throws kSocketEndOfStream when it is unknown.
    virtual void DropTail(Int64& frames);
    // Only shrinks; returns the capacity.
    virtual Int64 SetCapacity(const Int64& capacity);

    const CSidebandList& GetSidebands() const { return mSidebands; }
    // Frames moved to the front of the data area so far.
    Int64 GetMovedFrames() const { return mMovedFrames; }

private:
    CFramePointer DataAt(const Int64& index) const;
    void ZeroFrames(const Int64& index, const Int64& count);
    // Frames that stop being valid are zeroed only when they are not plain memory.
    void ZeroStale(const Int64& index, const Int64& count);
    void Compact();

    CFrameBlock mBlock;
    Int64 mCapacity = 0;
    Int64 mReadIndex = 0;
    Int64 mWriteIndex = 0;
    Int64 mSourcePosition = 0;
    Int64 mSourceLength = kSequential;
    Int64 mInitialCapacity = 0;
    Int64 mGranule = 0;
    Int64 mLead = 0;
    Int64 mTail = 0;
    CCountedPtr<CDataPullSocket> mSource;
    CSidebandList mSidebands;
    int32_t mMinimumGranules = 0;
    Int64 mMovedFrames = 0;
};
