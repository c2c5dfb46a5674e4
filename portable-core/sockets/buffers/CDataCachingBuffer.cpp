#include "portable-core/sockets/buffers/CDataCachingBuffer.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

namespace {

const CDataTraits& SourceTraits(const CCountedPtr<CDataPullSocket>& source)
{
    if (!source)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    return *source;
}

Int64 BlockFrames(const Int64& capacity, const Int64& granule, int minimumGranules, const Int64& tail,
                  const Int64& lead)
{
    if (capacity < 0 || granule < 0 || minimumGranules < 0 || tail < 0 || lead < 0)
        NoxThrowIfFailed(kSocketParameterError);
    return lead + capacity + tail;
}

// The result thrown when a source of known length ends before it.
constexpr int32_t kSourceEndedEarly = -39;

}  // namespace

CDataCachingBuffer::CDataCachingBuffer(const CCountedPtr<CDataPullSocket>& source, const Int64& capacity,
                                       const Int64& granule, int minimumGranules, const Int64& tail,
                                       const Int64& lead)
    : CDataTraits(SourceTraits(source)),
      mBlock(*source, BlockFrames(capacity, granule, minimumGranules, tail, lead), true),
      mCapacity(capacity),
      mInitialCapacity(capacity),
      mGranule(granule),
      mLead(lead),
      mTail(tail),
      mSource(source),
      mMinimumGranules(minimumGranules)
{
    mSourceLength = mSource->GetFrameCount();
}

CDataCachingBuffer::~CDataCachingBuffer()
{
    mSidebands.Clear();
}

CFramePointer CDataCachingBuffer::DataAt(const Int64& index) const
{
    CFramePointer frames = mBlock;
    if (frames.mData)
        frames.mData = static_cast<unsigned char*>(frames.mData) + (mLead + index) * mFrameSize;
    return frames;
}

void CDataCachingBuffer::ZeroFrames(const Int64& index, const Int64& count)
{
    if (count > 0)
        mBlock.mOps->Zero(DataAt(index), count);
}

void CDataCachingBuffer::ZeroStale(const Int64& index, const Int64& count)
{
    if (mOpsInterchangeable == 0)
        ZeroFrames(index, count);
}

Int64 CDataCachingBuffer::GetRemaining() const
{
    if (mSourceLength == kSequential)
        return 0x7FFFFFFF;
    return (mSourceLength - mSourcePosition) + GetAvailable();
}

void CDataCachingBuffer::Compact()
{
    const Int64 available = GetAvailable();
    if (mReadIndex > 0 && available > 0) {
        mBlock.mOps->Copy(DataAt(0), DataAt(mReadIndex), available);
        mMovedFrames += available;
        ZeroFrames(available, mOpsInterchangeable == 0 ? std::max(mTail, mReadIndex) : mTail);
        mWriteIndex -= mReadIndex;
        mReadIndex = 0;
    }
}

Int64 CDataCachingBuffer::Fill(Int64& count, bool allowGrowth, bool exact)
{
    return Fill(count, kLXTimeStampUnlimited, CCountedPtr<CAbstractControlAgent>(), allowGrowth, exact);
}

Int64 CDataCachingBuffer::Fill(Int64& count, const LXTimeStamp& deadline,
                               const CCountedPtr<CAbstractControlAgent>& agent, bool allowGrowth, bool exact)
{
    const Int64 available = GetAvailable();
    if (count <= available)
        return count;

    if (available <= 0 || mCapacity <= 0) {
        mReadIndex = mWriteIndex = 0;
    } else if (mReadIndex > 0 && 100 * mReadIndex / mCapacity >= 20 && 100 * available / mCapacity <= 30) {
        Compact();
    }
    const bool hasLeft = mSourceLength != kSequential;
    const Int64 left = hasLeft ? mSourceLength - mSourcePosition : 0;
    if (hasLeft && count > left + available)
        count = left + available;

    if (count > available + (mCapacity - mWriteIndex)) {
        if (count > mCapacity && allowGrowth) {
            Int64 grown = mCapacity > 0 ? mCapacity : (mInitialCapacity >= 2 ? mInitialCapacity / 2 : 512);
            grown *= 2;
            while (grown < count)
                grown *= 2;
            NoxThrowIfFailed(mBlock.Resize(mLead + grown + mTail, true, nullptr, false));
            mCapacity = grown;
            ZeroFrames(mCapacity, mTail);
        } else if (count > mCapacity) {
            count = mCapacity;
        }
        Compact();
    }
    const Int64 room = mCapacity - mWriteIndex;

    Int64 need = count - available;
    if (!exact && deadline == kLXTimeStampUnlimited && mGranule > 0) {
        // Read whole granules of the source stream, at least the minimum when room allows.
        const Int64 limit = hasLeft ? std::min(room, left) : room;
        const Int64 end = mSourcePosition + need;
        need += (mGranule - end % mGranule) % mGranule;
        if (need > limit) {
            need = limit;
        } else {
            while ((need + mGranule - 1) / mGranule < mMinimumGranules && need + mGranule <= limit)
                need += mGranule;
        }
    } else if (!exact && deadline == kLXTimeStampUnlimited) {
        // A granule of 0 cannot align a read.
        NoxThrowIfFailed(kSocketParameterError);
    }
    if (need <= 0)
        return std::min(count, available);

    CSidebandList entries;
    CSocketReadRequest read(mSourcePosition, need, DataAt(mWriteIndex), 0x0F, deadline, &entries);
    read.mControlAgent = agent;
    const Int64 n = std::clamp<Int64>(mSource->Read(read), 0, need);
    for (int i = 0; i < entries.GetCount(); ++i)
        mSidebands.Append(entries.GetItem(i));

    if (n < need) {
        if (!agent && deadline == kLXTimeStampUnlimited) {
            if (mSourceLength != kSequential)
                NoxThrowIfFailed(kSourceEndedEarly);
            mSourceLength = mSourcePosition + n;
        }
        if (count > available + n)
            count = available + n;
    }
    mWriteIndex += n;
    mSourcePosition += n;
    if (mSourcePosition == mSourceLength && mTail > 0 && mWriteIndex < mCapacity)
        ZeroFrames(mWriteIndex, mTail);
    return count;
}

Int64 CDataCachingBuffer::Consume(const Int64& frames)
{
    if (frames <= 0)
        return GetPosition();
    if (frames > GetAvailable()) {
        Int64 target = GetPosition() + frames;
        return Seek(target);
    }
    ZeroStale(mReadIndex, frames);
    mReadIndex += frames;
    return GetPosition();
}

Int64 CDataCachingBuffer::Seek(Int64& position)
{
    position = std::max<Int64>(position, 0);
    if (mSourceLength != kSequential)
        position = std::min(position, mSourceLength);
    const Int64 first = GetPosition();
    if (position < first || position >= mSourcePosition) {
        ZeroStale(mReadIndex, GetAvailable());
        mReadIndex = mWriteIndex = 0;
        mSourcePosition = position;
        mSidebands.Trim(position, position);
        return position;
    }
    if (position == first)
        return position;
    ZeroStale(mReadIndex, position - first);
    mReadIndex += position - first;
    mSidebands.Trim(mSourcePosition - mWriteIndex, mSourcePosition);
    return position;
}

void CDataCachingBuffer::DropTail(Int64& frames)
{
    if (mSourceLength == kSequential)
        NoxThrowIfFailed(kSocketEndOfStream);
    frames = std::clamp<Int64>(frames, 0, mSourceLength);
    const Int64 length = mSourceLength - frames;
    if (length < mSourcePosition) {
        const Int64 d = mSourcePosition - length;
        // Frames fetched before the read index (already consumed) are not in the window.
        const Int64 from = std::max(mWriteIndex - d, mReadIndex);
        ZeroStale(from, mWriteIndex - from);
        mSourcePosition -= d;
        mWriteIndex = std::max<Int64>(mWriteIndex - d, 0);
        if (mReadIndex >= mWriteIndex)
            mReadIndex = mWriteIndex = 0;
    }
    mSidebands.Trim(mSourcePosition - mWriteIndex, mSourcePosition);
    mSourceLength = length;
}

Int64 CDataCachingBuffer::SetCapacity(const Int64& capacity)
{
    if (capacity <= 0 || capacity >= mCapacity)
        return mCapacity;
    CFrameBlock fresh(mBlock, mLead + capacity + mTail, true);
    const Int64 available = GetAvailable();
    const Int64 kept = std::min(available, capacity);
    if (available > capacity)
        mSourcePosition -= available - capacity;
    CFramePointer destination = fresh;
    destination.mData = static_cast<unsigned char*>(fresh.mData) + mLead * mFrameSize;
    mBlock.mOps->Copy(destination, DataAt(mReadIndex), kept);
    mReadIndex = 0;
    mWriteIndex = kept;
    mCapacity = capacity;
    mBlock.TakeFrom(fresh);
    mSidebands.Trim(mSourcePosition - mWriteIndex, mSourcePosition);
    return mCapacity;
}

CFramePointer CDataCachingBuffer::GetFrames(const Int64& offset) const
{
    CFramePointer frames = DataAt(mReadIndex + offset);
    if (offset >= GetAvailable())
        frames.mData = nullptr;
    return frames;
}

void* CDataCachingBuffer::GetFramePointer(const Int64& offset) const
{
    return mOpsInterchangeable != 0 ? GetFrames(offset).mData : nullptr;
}

Int64 CDataCachingBuffer::TakeSidebands(CSidebandList& target, const Int64& frames, Int64& position)
{
    if (position == kSequential)
        position = mSidebands.GetCursor();
    return mSidebands.TakeRangeAtCursor(target, frames, position);
}

CSidebandEntry CDataCachingBuffer::GetSidebandAt(const Int64& position) const
{
    return mSidebands.FindAtOrBefore(position);
}
