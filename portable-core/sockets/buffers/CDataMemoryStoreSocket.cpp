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

Int64 CDataMemoryStoreSocket::DoWrite(const CSocketWriteRequest& request)
{
    if (request.mPosition != kSequential)
        mWritePosition = request.mPosition;
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    Int64 total = 0;
    if (mWritePosition >= 0) {
        EnsureCapacity(mWritePosition + requested);
        while (total < requested) {
            const Int64 index = mWritePosition / mChunkFrames;
            const Int64 offset = mWritePosition - index * mChunkFrames;
            const Int64 count = std::min(requested - total, mChunkFrames - offset);
            CSidebandList entries;
            if (request.mSidebandList) {
                entries.AppendRange(*request.mSidebandList, mWritePosition, mWritePosition + count);
                entries.Rescale(offset - mWritePosition, 1.0);
            }
            CSocketWriteRequest step(request, offset, &entries, count, Advanced(request.mBuffer, total));
            const Int64 got = std::max<Int64>(mChunks[index]->Write(step), 0);
            total += got;
            mWritePosition += got;
            Int64 none = 0;
            if (request.MergeResultFrom(step, none, false) != 0)
                break;
        }
    }
    // A write at a negative position stores nothing.
    request.SetResult(0, total, false);
    return request.Finish();
}

Int64 CDataMemoryStoreSocket::DoRead(const CSocketReadRequest& request)
{
    if (request.mPosition != kSequential)
        mReadPosition = request.mPosition;
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    Int64 total = 0;
    if (mReadPosition >= 0) {
        EnsureCapacity(mReadPosition + requested);
        while (total < requested) {
            const Int64 index = mReadPosition / mChunkFrames;
            const Int64 offset = mReadPosition - index * mChunkFrames;
            const Int64 count = std::min(requested - total, mChunkFrames - offset);
            CSidebandList entries;
            CSocketReadRequest step(request, offset, &entries, count, Advanced(request.mBuffer, total));
            const Int64 got = std::max<Int64>(mChunks[index]->Read(step), 0);
            entries.Rescale(mReadPosition - offset, 1.0);
            for (int i = 0; i < entries.GetCount(); ++i)
                request.mSidebandList->Append(entries.GetItem(i));
            total += got;
            mReadPosition += got;
            Int64 none = 0;
            if (request.MergeResultFrom(step, none, false) != 0)
                break;
        }
    }
    request.SetResult(0, total, false);
    return request.Finish();
}

int CDataMemoryStoreSocket::DoFlush(bool)
{
    return 0;
}
