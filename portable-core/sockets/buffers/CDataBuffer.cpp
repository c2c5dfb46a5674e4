/*
 * Keeps frames in one memory block that can be read and written as a socket. The block is laid out
 * as head margin, content, tail margin, and socket positions count from the start of the content;
 * ContentAt does the translation. DoRead and DoWrite share mCursor, so a sequential call continues
 * where the previous call of either kind stopped. Sidebands are kept beside the block in
 * mSidebands and follow the same positions. Code that moves the end of the content must also see
 * to the zeroed tail behind it.
 */
#include "portable-core/sockets/buffers/CDataBuffer.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

namespace {

// Returns a moved copy and leaves the argument alone. Null data stays null, so an empty block does
// not turn into a small bogus address.
CFramePointer Advanced(const CFramePointer& frames, const Int64& count)
{
    CFramePointer out = frames;
    if (out.mData)
        out.mData = static_cast<unsigned char*>(out.mData) + count * out.mFrameSize;
    return out;
}

// Negative margins or counts would address frames outside the storage.
Int64 CheckedCount(const Int64& count)
{
    if (count < 0)
        NoxThrowIfFailed(kSocketParameterError);
    return count;
}

const CDataTraits& SourceTraits(const CCountedPtr<CDataPullSocket>& source)
{
    // Called from mBlock's initialiser, so a null source is rejected before the constructor body
    // dereferences it.
    if (!source)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    return *source;
}

}  // namespace

bool IsUsableBuffer(const CFramePointer& buffer, const CDataTraits& traits)
{
    // Copies step through both sides in units of this buffer's frame size, so a buffer with
    // another frame size is refused.
    return buffer.mData && buffer.mOps && buffer.mFrameSize == traits.mFrameSize;
}

// With 16 head, 100 content and 8 tail frames the block holds 124 frames, and content position 0
// is block frame 16.
CDataBuffer::CDataBuffer(const CDataTraits& format, const Int64& frameCount, int flags,
                         const CSidebandList& sidebands, const Int64& headFrames, const Int64& tailFrames)
    : mBlock(format, CheckedCount(headFrames) + CheckedCount(frameCount) + CheckedCount(tailFrames),
             (flags & kLeaveUnzeroed) == 0),
      mHeadFrames(headFrames),
      mTailFrames(tailFrames),
      mSidebands(sidebands),
      mFlags(flags)
{
    // The pull and push bases each carry their own traits, so the format has to be set in both.
    static_cast<CDataTraits&>(static_cast<CDataPullSocket&>(*this)) = format;
    static_cast<CDataTraits&>(static_cast<CDataPushSocket&>(*this)) = format;
}

CDataBuffer::CDataBuffer(const CFrameBlock& source, const Int64& frameCount, int flags,
                         const CSidebandList& sidebands, const Int64& headFrames, const Int64& tailFrames)
    : CDataBuffer(static_cast<const CDataTraits&>(source), frameCount, flags | (source.mData ? kLeaveUnzeroed : 0),
                  sidebands, headFrames, tailFrames)
{
    // The delegated constructor may have been given an extra kLeaveUnzeroed, because the code
    // below writes the whole block anyway. Only the caller's own flags are kept.
    mFlags = flags;
    if (!source.mData)
        return;
    // Never copy more than the source holds; the rest of the content reads as zeros.
    const Int64 copied = std::min(frameCount, std::max<Int64>(source.mCount, 0));
    const CFrameOps* ops = mBlock.mOps;
    ops->Zero(mBlock, mHeadFrames);
    ops->Copy(ContentAt(0), source, copied);
    // With 100 frames wanted, 60 in the source and a tail of 8, this clears 40 + 8 = 48 frames
    // from content position 60.
    ops->Zero(ContentAt(copied), frameCount - copied + mTailFrames);
}

CDataBuffer::CDataBuffer(const CCountedPtr<CDataPullSocket>& source, Int64& frameCount, const Int64& position,
                         int flags)
    : mBlock(SourceTraits(source), 0, false), mFlags(flags)
{
    static_cast<CDataTraits&>(static_cast<CDataPullSocket&>(*this)) = *source;
    static_cast<CDataTraits&>(static_cast<CDataPushSocket&>(*this)) = *source;
    // kSequential asks for the source's whole length. The result is written back through the
    // reference, so the caller learns the size; a source that does not know its length is refused.
    if (frameCount == kSequential)
        frameCount = source->GetFrameCount();
    if (frameCount == kSequential)
        NoxThrowIfFailed(kSocketParameterError);
    NoxThrowIfFailed(mBlock.Resize(CheckedCount(frameCount), false, nullptr, false));
    CSocketReadRequest request(position, frameCount, mBlock, 0xF, kLXTimeStampUnlimited, &mSidebands);
    // The clamp turns a negative result into 0 and keeps the zeroing below inside the block.
    const Int64 got = std::clamp<Int64>(source->Read(request), 0, frameCount);
    // Frames the source did not deliver read as silence, never as old memory.
    mBlock.mOps->Zero(ContentAt(got), frameCount - got);
    // Shifts the sidebands from source positions to content positions: after a read at 5000, an
    // entry at 5010 belongs at 10.
    if (position != kSequential && position != 0)
        mSidebands.Rescale(-position, 1.0);
}

CDataBuffer::CDataBuffer(const CDataBuffer& other)
    : CCountedObject(),
      CDataPullSocket(other),
      CDataPushSocket(other),
      mBlock(other.mBlock, other.mBlock.mCount, false),
      mHeadFrames(other.mHeadFrames),
      mTailFrames(other.mTailFrames),
      mFlags(other.mFlags)
{
    // Uses the block's full count, so both margins are copied along with the content.
    mBlock.mOps->Copy(mBlock, other.mBlock, mBlock.mCount);
}

CDataBuffer::~CDataBuffer() = default;

CDataBuffer& CDataBuffer::operator=(const CDataBuffer& other)
{
    if (this == &other)
        return *this;
    const CDataTraits& mine = static_cast<const CDataPullSocket&>(*this);
    if (!mine.IsCompatible(static_cast<const CDataPullSocket&>(other)))
        NoxThrowIfFailed(kSocketParameterError);
    // The copy is completed in a separate block before anything in this object changes, so a throw
    // up to here leaves the old content in place.
    CFrameBlock fresh(other.mBlock, other.mBlock.mCount, false);
    fresh.mOps->Copy(fresh, other.mBlock, fresh.mCount);
    mBlock.TakeFrom(fresh);
    static_cast<CDataTraits&>(static_cast<CDataPullSocket&>(*this)) = static_cast<const CDataPullSocket&>(other);
    static_cast<CDataTraits&>(static_cast<CDataPushSocket&>(*this)) = static_cast<const CDataPushSocket&>(other);
    mHeadFrames = other.mHeadFrames;
    mTailFrames = other.mTailFrames;
    mFlags = other.mFlags;
    mCursor = 0;
    return *this;
}

int CDataBuffer::SetCapacity(const Int64& contentFrames)
{
    if (contentFrames < 0)
        return kSocketParameterError;
    const Int64 old = ContentCount();
    // Growing from 100 to 150 with a tail of 8 clears 58 frames from position 100. Shrinking to 60
    // puts the tail over old content at 60 to 67, so those 8 frames are cleared. On failure
    // nothing is zeroed and the code is returned.
    const int result = mBlock.Resize(mHeadFrames + contentFrames + mTailFrames, true, nullptr, false);
    if (result == 0 && contentFrames > old)
        // The tail margin moved behind the new content: keep it zero, and the
        // new frames silent rather than uninitialised.
        mBlock.mOps->Zero(ContentAt(old), contentFrames - old + mTailFrames);
    else if (result == 0)
        mBlock.mOps->Zero(ContentAt(contentFrames), mTailFrames);
    return result;
}

int64_t CDataBuffer::GetResourceUsage(int kind)
{
    int64_t usage = CCountedObject::GetResourceUsage(kind);
    if (kind == 1)
        usage += 128;
    if (mBlock.mOps)
        usage += mBlock.mOps->SizeOf(mBlock, mBlock.mCount, kind);
    return usage;
}

CFramePointer CDataBuffer::ContentAt(const Int64& position) const
{
    // There is no range check: negative positions reach into the head margin and positions past
    // the content into the tail, so callers must stay within the block.
    return Advanced(mBlock, mHeadFrames + position);
}

Int64 CDataBuffer::DoGetFrameCount() const
{
    return ContentCount();
}

Int64 CDataBuffer::DoRead(const CSocketReadRequest& request)
{
    const Int64 n = std::max<Int64>(request.mRequested, 0);
    // A request for no frames needs no buffer, yet it can still move the cursor below.
    if (n > 0 && !IsUsableBuffer(request.mBuffer, static_cast<const CDataPullSocket&>(*this))) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    if (request.mPosition != kSequential)
        mCursor = request.mPosition;
    CFramePointer destination = request.mBuffer;
    Int64 zeroed = 0;
    // Positions before the content read as silence. With the cursor at -10 and 64 frames
    // requested, 10 are zeroed, the cursor reaches 0 and 54 come from the content if it has that
    // many.
    if (mCursor < 0) {
        zeroed = std::min(-mCursor, n);
        destination = request.mBuffer.mOps->Zero(destination, zeroed);
        mCursor += zeroed;
    }
    // Goes negative when the cursor lies past the end, in which case nothing is copied and the
    // result counts 0 frames. At 90 of 100, a request for 64 delivers 10.
    const Int64 a = std::min(n - zeroed, ContentCount() - mCursor);
    if (a > 0 && mCursor >= 0) {
        request.mBuffer.mOps->Copy(destination, ContentAt(mCursor), a);
        mSidebands.TakeRangeAtCursor(*request.mSidebandList, a, mCursor);
        mCursor += a;
    }
    request.SetResult(0, zeroed + std::max<Int64>(a, 0), false);
    return request.Finish();
}

Int64 CDataBuffer::DoWrite(const CSocketWriteRequest& request)
{
    Int64 n = request.mRequested;
    if (request.mPosition != kSequential)
        mCursor = request.mPosition;
    // The cursor has already been set, so an empty write works as a seek. Unlike a read, a write
    // at a negative position transfers nothing.
    if (n < 1 || mCursor < 0) {
        request.SetResult(0, 0, false);
        return request.Finish();
    }
    if (!IsUsableBuffer(request.mBuffer, static_cast<const CDataPushSocket&>(*this))) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    const Int64 count = ContentCount();
    if ((mFlags & kGrowable) == 0) {
        // A buffer of fixed size shortens the write: at 90 of 100, a write of 64 stores 10 frames
        // and reports 10.
        const Int64 room = count - mCursor;
        if (room < 1) {
            request.SetResult(0, 0, false);
            return request.Finish();
        }
        n = std::min(n, room);
    } else if (mCursor + n > count) {
        // Zeroing is needed when frames in the enlarged block are not covered by the copy below: a
        // gap, as when writing at 120 behind 100 frames, or the tail at its new place. Otherwise
        // the copy fills all the new frames.
        const bool zero = mTailFrames > 0 || mCursor > count;
        const int result = mBlock.Resize(mHeadFrames + mCursor + n + mTailFrames, true, nullptr, zero);
        if (result != 0) {
            request.SetResult(result, 0, false);
            return request.Finish();
        }
    }
    mBlock.mOps->Copy(ContentAt(mCursor), request.mBuffer, n);
    // Runs before the cursor moves on, because the sidebands belong to the range that starts at
    // the old cursor.
    if (request.mSidebandList)
        mSidebands.AppendRangeAtCursor(*request.mSidebandList, n, mCursor);
    mCursor += n;
    request.SetResult(0, n, false);
    return request.Finish();
}

int CDataBuffer::DoFlush(bool)
{
    // Writes land in the block at once, so there is nothing pending to flush.
    return 0;
}
