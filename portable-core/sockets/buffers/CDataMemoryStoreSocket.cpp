#include "portable-core/sockets/buffers/CDataMemoryStoreSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

namespace {

CFramePointer Advanced(const CFramePointer& frames, const Int64& count)
{
    CFramePointer out = frames;
    if (out.mData)
        out.mData = static_cast<unsigned char*>(out.mData) + count * out.mFrameSize;
    return out;
}

}  // namespace

CDataMemoryStoreSocket::CDataMemoryStoreSocket(const CDataTraits& format, const Int64& chunkFrames)
    : mChunkFrames(chunkFrames)
{
    if (chunkFrames < 1)
        NoxThrowIfFailed(kSocketParameterError);
    static_cast<CDataTraits&>(static_cast<CDataPullSocket&>(*this)) = format;
    static_cast<CDataTraits&>(static_cast<CDataPushSocket&>(*this)) = format;
}

CDataMemoryStoreSocket::~CDataMemoryStoreSocket() = default;

void CDataMemoryStoreSocket::EnsureCapacity(const Int64& frames)
{
    const CDataTraits& format = static_cast<const CDataPullSocket&>(*this);
    while (mCapacity < frames) {
        // The array grows by doubling from 256 slots, as chunks are added one by one.
        if (mChunks.size() == mChunks.capacity())
            mChunks.reserve(std::max<size_t>(256, mChunks.capacity() * 2));
        mChunks.emplace_back(new CDataBuffer(format, mChunkFrames, 0, CSidebandList(), 0, 0));
        mCapacity += mChunkFrames;
    }
}

Int64 CDataMemoryStoreSocket::DoGetFrameCount() const
{
    return mCapacity;
}

Int64 CDataMemoryStoreSocket::MoveThroughChunks(Int64& position, Int64 requested, const ChunkStep& step)
{
    Int64 total = 0;
    if (position < 0)
        return total;
    EnsureCapacity(position + requested);
    while (total < requested) {
        const Int64 index = position / mChunkFrames;
        const Int64 offset = position - index * mChunkFrames;
        const Int64 count = std::min(requested - total, mChunkFrames - offset);
        bool stop = false;
        const Int64 got = std::max<Int64>(step(mChunks[index], offset, count, total, stop), 0);
        total += got;
        position += got;
        if (stop)
            break;
    }
    return total;
}

Int64 CDataMemoryStoreSocket::DoWrite(const CSocketWriteRequest& request)
{
    if (request.mPosition != kSequential)
        mWritePosition = request.mPosition;
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    // A write at a negative position stores nothing.
    const Int64 total = MoveThroughChunks(
        mWritePosition, requested,
        [&](const CCountedPtr<CDataBuffer>& chunk, Int64 offset, Int64 count, Int64 done, bool& stop) {
            CSidebandList entries;
            if (request.mSidebandList) {
                entries.AppendRange(*request.mSidebandList, mWritePosition, mWritePosition + count);
                entries.Rescale(offset - mWritePosition, 1.0);
            }
            CSocketWriteRequest step(request, offset, &entries, count, Advanced(request.mBuffer, done));
            const Int64 got = chunk->Write(step);
            Int64 none = 0;
            stop = request.MergeResultFrom(step, none, false) != 0;
            return got;
        });
    request.SetResult(0, total, false);
    return request.Finish();
}

Int64 CDataMemoryStoreSocket::DoRead(const CSocketReadRequest& request)
{
    if (request.mPosition != kSequential)
        mReadPosition = request.mPosition;
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    const Int64 total = MoveThroughChunks(
        mReadPosition, requested,
        [&](const CCountedPtr<CDataBuffer>& chunk, Int64 offset, Int64 count, Int64 done, bool& stop) {
            CSidebandList entries;
            CSocketReadRequest step(request, offset, &entries, count, Advanced(request.mBuffer, done));
            const Int64 got = chunk->Read(step);
            entries.Rescale(mReadPosition - offset, 1.0);
            for (int i = 0; i < entries.GetCount(); ++i)
                request.mSidebandList->Append(entries.GetItem(i));
            Int64 none = 0;
            stop = request.MergeResultFrom(step, none, false) != 0;
            return got;
        });
    request.SetResult(0, total, false);
    return request.Finish();
}

int CDataMemoryStoreSocket::DoFlush(bool)
{
    return 0;
}
