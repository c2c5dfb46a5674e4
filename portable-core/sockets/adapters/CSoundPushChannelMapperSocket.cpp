#include "portable-core/sockets/adapters/CSoundPushChannelMapperSocket.h"

#include <algorithm>
#include <cstring>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

namespace {

const CSoundPushSocket& CheckedDownstream(const CCountedPtr<CSoundPushSocket>& downstream, int channels,
                                          const Int64& blockFrames)
{
    if (!downstream || downstream->GetChannelCount() < 1 || channels < 1 || blockFrames < 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *downstream;
}

} // namespace

CSoundPushChannelMapperSocket::CSoundPushChannelMapperSocket(const CCountedPtr<CSoundPushSocket>& downstream,
                                                             int channels, const Int64& blockFrames)
    : CSoundPushSocket(CSoundTraits(CheckedDownstream(downstream, channels, blockFrames).GetSampleType(), channels,
                                    downstream->GetSampleRate())),
      mDownstream(downstream),
      mBlock(*downstream, blockFrames, true)
{
}

CSoundPushChannelMapperSocket::~CSoundPushChannelMapperSocket()
{
    mDownstream.reset();
}

Int64 CSoundPushChannelMapperSocket::DoWrite(const CSocketWriteRequest& request)
{
    if (request.mPosition != kSequential)
        mPosition = request.mPosition;
    const size_t width = static_cast<size_t>(GetSampleType().GetBytesPerSample());
    const size_t inFrame = static_cast<size_t>(mFrameSize);
    const size_t outFrame = static_cast<size_t>(mDownstream->mFrameSize);
    const size_t common = width * static_cast<size_t>(std::min(GetChannelCount(), mDownstream->GetChannelCount()));
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    Int64 done = 0;
    while (done < requested) {
        const Int64 n = std::min(requested - done, mBlock.mCount);
        const char* in = static_cast<const char*>(FrameData(AdvanceFrames(request.mBuffer, done)));
        if (!in) {
            request.SetResult(kSocketParameterError, done, false);
            break;
        }
        // The block was zeroed once; only the common channels are ever written.
        char* out = static_cast<char*>(mBlock.mData);
        for (Int64 f = 0; f < n; ++f)
            std::memcpy(out + static_cast<size_t>(f) * outFrame, in + static_cast<size_t>(f) * inFrame, common);
        CSidebandList entries;
        if (request.mSidebandList)
            entries.AppendRange(*request.mSidebandList, mPosition, mPosition + n);
        CSocketWriteRequest part(request, mPosition, &entries, n, mBlock);
        const Int64 written = std::clamp<Int64>(mDownstream->Write(part), 0, n);
        mPosition += written;
        done += written;
        Int64 none = 0;
        if (request.MergeResultFrom(part, none, false) != 0)
            break;
    }
    request.SetResult(0, done, false);
    return request.Finish();
}

int CSoundPushChannelMapperSocket::DoFlush(bool final)
{
    mDownstream->Flush(final);
    return 0;
}
