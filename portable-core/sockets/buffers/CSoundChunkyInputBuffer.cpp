/*
 * Keeps upstream frames in one block laid out as three zero chunks, the window's slots and three
 * more zero chunks. DoRead cuts a request at chunk borders and takes a view of each chunk from
 * ReadChunks, which fills the window on first use, slides it when needed and reads just the slots
 * the move left open. mWindowFirstChunk ties slots to stream chunks, and mFrameCount is corrected
 * when a short read reveals the end. Views point into the shared block, so a view has to be used
 * before the next one is requested.
 */
#include "portable-core/sockets/buffers/CSoundChunkyInputBuffer.h"

#include <algorithm>
#include <climits>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/buffers/CDataBuffer.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

namespace {

// Called from the base initializer, so a null upstream is caught before the members dereference
// it. The 6 counts the chunks of both margins, and the division bounds the block's frame count
// without forming the product.
const CSoundPullSocket& Upstream(const CCountedPtr<CSoundPullSocket>& upstream, int windowChunks,
                                 const Int64& chunkFrames)
{
    if (!upstream)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    if (windowChunks < 1 || chunkFrames < 1 || (windowChunks + 6) > INT64_MAX / chunkFrames)
        NoxThrowIfFailed(kSocketParameterError);
    return *upstream;
}

// Also the cap for a known count, so a stream of more chunks than this gets the same number as one
// of unknown length.
constexpr int32_t kUnknownChunkCount = 0x7FFF0000;

}  // namespace

CSoundChunkyInputBuffer::CSoundChunkyInputBuffer(const CCountedPtr<CSoundPullSocket>& upstream, int windowChunks,
                                                 const Int64& chunkFrames, bool primeNow)
    : CSoundPullSocket(Upstream(upstream, windowChunks, chunkFrames)),
      mUpstream(upstream),
      mFrameCount(upstream->GetFrameCount()),
      mMarginFrames(3 * chunkFrames),
      mWindowChunks(windowChunks),
      mBlock(*upstream, (windowChunks + 6) * chunkFrames, false),
      mChunkFrames(chunkFrames)
{
    static_cast<CDataTraits&>(*this) = *upstream;
    // Rounds up: 2500 frames in chunks of 1000 give 2499 / 1000 + 1 = 3 chunks. An empty stream
    // still counts as one chunk when chunks are longer than one frame, since -1 / 1000 truncates
    // to 0.
    if (mFrameCount != kSequential && mFrameCount >= 0)
        mChunkCount = static_cast<int32_t>(
            std::min<Int64>((mFrameCount - 1) / chunkFrames + 1, kUnknownChunkCount));
    else
        mChunkCount = kUnknownChunkCount;
    if (primeNow) {
        // Prime supplies its own range, list and destination, so a request for no frames is
        // enough.
        CSocketReadRequest empty(0, 0, CFramePointer());
        const int32_t result = Prime(empty);
        if (result < 0)
            NoxThrowIfFailed(result);
    }
}

CSoundChunkyInputBuffer::~CSoundChunkyInputBuffer()
{
    mSidebands.Clear();
}

// Frame 0 is the start of the leading margin, not of the window. The block's traits are kept and
// null data stays null.
CFramePointer CSoundChunkyInputBuffer::FrameAt(const Int64& frame) const
{
    CFramePointer frames = mBlock;
    if (frames.mData)
        frames.mData = static_cast<unsigned char*>(frames.mData) + frame * mBlock.mFrameSize;
    return frames;
}

// With chunks of 1000 frames, slot 0 starts at block frame 3000, slot 2 at 5000 and slot -3 at 0.
CFramePointer CSoundChunkyInputBuffer::SlotAt(const Int64& slot) const
{
    return FrameAt(mMarginFrames + slot * mChunkFrames);
}

void CSoundChunkyInputBuffer::ZeroFrames(const Int64& frame, const Int64& count)
{
    // Callers pass computed remainders, which may be zero.
    if (count > 0)
        mBlock.mOps->Zero(FrameAt(frame), count);
}

// Reads the window from stream position 0 and zeroes everything around the data. Later calls
// return 0 without reading, even if the first fill failed.
int32_t CSoundChunkyInputBuffer::Prime(const CSocketRequest& request)
{
    if (mPrimed)
        return 0;
    const Int64 window = mWindowChunks * mChunkFrames;
    const bool known = mFrameCount != kSequential;
    ZeroFrames(0, mMarginFrames);
    // Slots past the end of a short stream need zeros too: 2500 frames in a window of 4 chunks of
    // 1000 leave 1500 frames to clear.
    if (known && mFrameCount < window)
        ZeroFrames(mMarginFrames + std::max<Int64>(mFrameCount, 0), window - std::max<Int64>(mFrameCount, 0));
    ZeroFrames(mMarginFrames + window, mMarginFrames);

    const Int64 asked = known ? std::clamp<Int64>(mFrameCount, 0, window) : window;
    Int64 got = 0;
    int32_t result = 0;
    if (asked > 0) {
        CSocketReadRequest part(request, 0, &mSidebands, asked, SlotAt(0));
        got = std::clamp<Int64>(mUpstream->Read(part), 0, asked);
        // A stream that ends inside the first window is normal, so its end code is not passed on
        // as a failure.
        result = part.mResult == kSocketEndOfStream ? 0 : part.mResult;
    }
    if (got < asked) {
        ZeroFrames(mMarginFrames + got, asked - got);
        mFrameCount = got;
    }
    mPrimed = true;
    return result;
}

// The index alone selects the chunk. Order matters inside: the index is brought into the stream,
// the window is placed around it, and then the slots are moved and refilled.
CFramePointer CSoundChunkyInputBuffer::ReadChunks(const CSocketRequest& request, int index)
{
    CFramePointer none = mBlock;
    none.mData = nullptr;
    if (!mPrimed) {
        request.SetResult(Prime(request), -1, false);
        if (request.mResult < 0)
            return none;
    }
    request.mSidebandList->Clear();

    // An index outside the stream is served from the nearest real chunk plus an offset of one or
    // two slots, which lands on zeros. Index -1 becomes chunk 0 with edge -1, the last chunk of
    // the leading margin; anything further out uses 2.
    int edge = 0;
    Int64 i = index;
    if (i < 0) {
        edge = i == -1 ? -1 : -2;
        i = 0;
    } else if (i >= mChunkCount) {
        edge = i == mChunkCount ? 1 : 2;
        i = mChunkCount - 1;
    }

    const Int64 e = mWindowFirstChunk;
    const Int64 f = mWindowChunks;
    const Int64 c = mChunkCount;
    // The window stays put while the chunk and both neighbours are inside. Otherwise, going
    // forward, the previous chunk takes the first slot: with 4 slots at chunk 0, asking for chunk
    // 3 moves the start to 2. Going back, the next chunk takes the last slot: from start 5, asking
    // for chunk 5 moves it to 3.
    Int64 first;
    if (std::max<Int64>(i, 1) > e)
        first = std::min(i + 2, c) <= e + f ? e : i - 1;
    else
        first = i + 2 - f;
    // A window of one chunk would otherwise start beside the chunk asked for.
    if (f == 1)
        first = i;
    // The lower bound is applied last, so a stream shorter than the window starts at chunk 0.
    first = std::max<Int64>(std::min(first, c - f), 0);

    const Int64 s = first - e;
    if (s != 0) {
        // These defaults refill the whole window, as needed when the old and new windows share no
        // chunk.
        Int64 fillSlot = 0;
        Int64 fillChunks = f;
        const CFrameOps* ops = mBlock.mOps;
        if (s > 0 && s < f) {
            // From start 0 to 2 with 4 slots, slots 2 and 3 move to 0 and 1, and slots 2 and 3 are
            // read anew. With smaller shifts the two ranges overlap, so this relies on Copy coping
            // with that.
            ops->Copy(SlotAt(0), SlotAt(s), (f - s) * mChunkFrames);
            fillSlot = f - s;
            fillChunks = s;
        } else if (s < 0 && -s < f) {
            ops->Copy(SlotAt(-s), SlotAt(0), (f + s) * mChunkFrames);
            fillChunks = -s;
        }
        mWindowFirstChunk = static_cast<int32_t>(first);
        mSidebands.Trim(first * mChunkFrames, (first + f) * mChunkFrames);

        const Int64 position = (first + fillSlot) * mChunkFrames;
        const Int64 range = fillChunks * mChunkFrames;
        Int64 frames = range;
        // The difference is negative when the open slots lie wholly past the end; nothing is read
        // then and the whole range is zeroed.
        if (mFrameCount != kSequential)
            frames = std::min(frames, mFrameCount - position);
        Int64 got = 0;
        int32_t result = 0;
        if (frames > 0) {
            CSidebandList entries;
            CSocketReadRequest part(request, position, &entries, frames, SlotAt(fillSlot));
            got = std::clamp<Int64>(mUpstream->Read(part), 0, frames);
            result = part.mResult;
            for (int k = 0; k < entries.GetCount(); ++k)
                mSidebands.Append(entries.GetItem(k));
        }
        // Frames past the end of the stream read as silence, never as what
        // the move left behind.
        ZeroFrames(mMarginFrames + fillSlot * mChunkFrames + got, range - got);
        // A short read that did not fail marks the end: 700 frames got at position 4000 set the
        // length to 4700. Another failure gives no view and leaves the length alone.
        if (frames > 0 && got < frames) {
            if (result < 0 && result != kSocketEndOfStream)
                return none;
            mFrameCount = position + got;
        }
    }

    *request.mSidebandList = CSidebandList(mSidebands, i * mChunkFrames, (i + 1) * mChunkFrames);
    request.mSidebandList->SetCursor((i + 1) * mChunkFrames);
    // Stream chunk to slot: chunk 3 in a window starting at chunk 2 is slot 1.
    return SlotAt(i + edge - mWindowFirstChunk);
}

Int64 CSoundChunkyInputBuffer::DoRead(const CSocketReadRequest& request)
{
    // An explicit position is honoured; otherwise reading continues. The
    // channel selectors of a split stream all read these same frames at
    // explicit positions: continuing from the last read instead would give
    // each channel of an output frame a different source frame.
    if (request.mPosition != kSequential)
        mReadPosition = request.mPosition;
    const Int64 p = mReadPosition;
    Int64 n = std::max<Int64>(request.mRequested, 0);
    if (mFrameCount != kSequential)
        n = std::max<Int64>(std::min(n, mFrameCount - p), 0);

    // A buffer without frames or of another frame size would have frames
    // copied into the wrong memory.
    if (n > 0 && !IsUsableBuffer(request.mBuffer, *this)) {
        request.SetResult(kSocketParameterError, 0, false);
        return request.Finish();
    }
    // ReadChunks clears and refills the request's list on its calls, so the entries are gathered
    // here and handed over after the loop.
    CSidebandList delivered;
    Int64 total = 0;
    if (n > 0) {
        // Rounds down for negative frames as well: with chunks of 1000, frame -1 belongs to chunk
        // -1, where plain division would give 0. The clamp keeps the index within the int that
        // ReadChunks takes.
        const auto chunkOf = [&](Int64 frame) {
            Int64 q = frame / mChunkFrames;
            if (frame < 0 && q * mChunkFrames != frame)
                --q;
            return std::clamp<Int64>(q, INT_MIN / 2, INT_MAX / 2);
        };
        const Int64 firstChunk = chunkOf(p);
        const Int64 lastChunk = chunkOf(p + n - 1);
        for (Int64 index = firstChunk; index <= lastChunk; ++index) {
            const CFramePointer view = ReadChunks(request, static_cast<int>(index));
            if (!view.mData)
                break;
            const Int64 start = std::max(p, index * mChunkFrames);
            Int64 end = std::min((index + 1) * mChunkFrames, p + n);
            // A move may have found the end of a stream of unknown length.
            if (mFrameCount != kSequential)
                end = std::min(end, mFrameCount);
            if (end <= start)
                break;
            CFramePointer source = view;
            source.mData = static_cast<unsigned char*>(view.mData) + (start - index * mChunkFrames) * view.mFrameSize;
            CFramePointer destination = request.mBuffer;
            if (destination.mData)
                destination.mData = static_cast<unsigned char*>(destination.mData) + (start - p) * destination.mFrameSize;
            request.mBuffer.mOps->Copy(destination, source, end - start);
            delivered.AppendRange(*request.mSidebandList, start, end);
            total += end - start;
        }
    }
    *request.mSidebandList = delivered;
    // Advances by the frames copied, not those requested, so a sequential read resumes right after
    // a short one.
    mReadPosition += total;
    request.SetResult(0, total, false);
    return request.Finish();
}

Int64 CSoundChunkyInputBuffer::DoGetFrameCount() const
{
    return mFrameCount;
}
