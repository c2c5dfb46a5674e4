/*
 * Serves reads in this socket's format by pulling up to mStep frames at a time into a staging
 * block, in the upstream's format, and converting them from there into the reader's buffer. With
 * equal formats and no filter there is no funnel, and reads go straight to the upstream. The
 * constructor and SetUpstream both rebuild funnel and block, so the two match the current inner
 * socket.
 */
#include "portable-core/sockets/buffers/CSoundConverterInputSocket.h"

#include <algorithm>

#include "portable-core/sockets/buffers/ConverterStages.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

using namespace converter_stages;

CSoundConverterInputSocket::CSoundConverterInputSocket(const CCountedPtr<CSoundPullSocket>& upstream,
                                                       const CSampleType& format,
                                                       const CCountedPtr<CSampleFunnel::Filter>& filter,
                                                       const Int64& step)
    : CSoundForwardPullSocket(upstream),
      mFilter(filter),
      mStagingBlock(*upstream, 0, false),
      mStep(step)
{
    CheckFormatAndStep(format, step, GetChannelCount());
    // The call repeats the test that has just failed, so it serves to throw.
    if (!IsConvertible(upstream->GetSampleType()))
        CheckFormatAndStep(upstream->GetSampleType(), step, GetChannelCount());
    // Has to come before the rebuild, which takes this format as the funnel's destination.
    SetSampleType(format);
    RebuildConverter();
}

CSoundConverterInputSocket::~CSoundConverterInputSocket()
{
    // The funnel was created with the filter, so it is released first.
    mConverter.reset();
    mFilter.reset();
}

void CSoundConverterInputSocket::RebuildConverter()
{
    const CSoundPullSocket& inner = *GetInner();
    Rebuild(mConverter, mStagingBlock, inner.GetSampleType(), GetSampleType(), inner.GetChannelCount(), mFilter,
            mStep, inner);
}

bool CSoundConverterInputSocket::SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream)
{
    if (!upstream || upstream->GetChannelCount() != GetChannelCount() ||
        upstream->GetSampleRate() != GetSampleRate() || !IsConvertible(upstream->GetSampleType()))
        return false;
    // The base switches sockets first, because RebuildConverter reads the source format through
    // GetInner().
    CSoundForwardPullSocket::SetUpstream(upstream);
    RebuildConverter();
    return true;
}

Int64 CSoundConverterInputSocket::DoRead(const CSocketReadRequest& request)
{
    CSoundPullSocket& upstream = *GetInner();
    if (!mConverter)
        return upstream.Read(request);

    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    const int channels = GetChannelCount();
    CFramePointer destination = request.mBuffer;
    Int64 done = 0;
    while (done < requested) {
        // With a step of 4096, a read of 10000 frames goes in parts of 4096, 4096 and 1808.
        const Int64 chunk = std::min(requested - done, mStep);
        CSidebandList entries;
        const Int64 position = request.mPosition == kSequential ? kSequential : request.mPosition + done;
        CSocketReadRequest part(request, position, &entries, chunk, mStagingBlock);
        const Int64 n = std::clamp<Int64>(upstream.Read(part), 0, chunk);
        request.mSidebandList->AppendAll(entries);
        void* out = request.mBuffer.mOpsInterchangeable ? destination.mData : nullptr;
        const void* in = mStagingBlock.mOpsInterchangeable ? mStagingBlock.mData : nullptr;
        // Convert counts samples, not frames. The product fits an int because CheckFormatAndStep
        // bounded step times channels.
        if (n > 0 && out && in)
            mConverter->Convert(out, in, static_cast<int>(n * channels));
        Int64 none = 0;
        const int32_t r = request.MergeResultFrom(part, none, false);
        destination = Advanced(destination, n);
        done += n;
        // A nonzero code ends the loop only after the frames that came with it were counted.
        if (r != 0)
            break;
    }
    request.SetResult(0, done, false);
    return request.Finish();
}
