/*
 * Converts written samples from this socket's format into a staging block in the downstream's
 * format, up to mStep frames at a time, and writes that block on. Without a funnel the writer's
 * request is passed down as it is. mPosition follows the frames the downstream accepted, through
 * both paths, and selects the sideband entries that go with each part. Changing the downstream
 * rebuilds funnel and block together.
 */
#include "portable-core/sockets/buffers/CSoundConverterOutputSocket.h"

#include <algorithm>
#include <new>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/buffers/ConverterStages.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"

using namespace converter_stages;

CSoundConverterOutputSocket::CSoundConverterOutputSocket(const CCountedPtr<CSoundPushSocket>& downstream,
                                                         const CSampleType& format,
                                                         const CCountedPtr<CSampleFunnel::Filter>& filter,
                                                         const Int64& step)
    : CSoundForwardPushSocket(downstream),
      mFilter(filter),
      mStagingBlock(*downstream, 0, false),
      mStep(step)
{
    CheckFormatAndStep(format, step, GetChannelCount());
    if (!IsConvertible(downstream->GetSampleType()))
        CheckFormatAndStep(downstream->GetSampleType(), step, GetChannelCount());
    // Set before the rebuild, which uses it as the funnel's source format.
    SetSampleType(format);
    RebuildConverter();
}

CSoundConverterOutputSocket::~CSoundConverterOutputSocket()
{
    mConverter.reset();
    mFilter.reset();
}

void CSoundConverterOutputSocket::RebuildConverter()
{
    const CSoundPushSocket& inner = *GetInner();
    // The inner socket's format is the destination here, and its traits size the staging frames.
    Rebuild(mConverter, mStagingBlock, GetSampleType(), inner.GetSampleType(), inner.GetChannelCount(), mFilter,
            mStep, inner);
}

bool CSoundConverterOutputSocket::SetDownstream(const CCountedPtr<CSoundPushSocket>& downstream)
{
    if (!downstream || downstream->GetChannelCount() != GetChannelCount() ||
        downstream->GetSampleRate() != GetSampleRate() || !IsConvertible(downstream->GetSampleType()))
        return false;
    // The rebuild looks at the new downstream through GetInner(), so the base has to switch first.
    CSoundForwardPushSocket::SetDownstream(downstream);
    RebuildConverter();
    return true;
}

Int64 CSoundConverterOutputSocket::DoWrite(const CSocketWriteRequest& request)
{
    // An explicit position restarts the count; a sequential write goes on from the last accepted
    // frame.
    if (request.mPosition != kSequential)
        mPosition = request.mPosition;
    CSoundPushSocket& downstream = *GetInner();
    if (!mConverter) {
        const Int64 n = downstream.Write(request);
        // Counted even without a funnel, so that sideband ranges still line up if a later
        // SetDownstream brings one in.
        if (n > 0)
            mPosition += n;
        return n;
    }

    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    const int channels = GetChannelCount();
    CFramePointer source = request.mBuffer;
    Int64 done = 0;
    while (done < requested) {
        const Int64 chunk = std::min(requested - done, mStep);
        const void* in = request.mBuffer.mOpsInterchangeable ? source.mData : nullptr;
        void* out = mStagingBlock.mOpsInterchangeable ? mStagingBlock.mData : nullptr;
        if (in && out)
            mConverter->Convert(out, in, static_cast<int>(chunk * channels));
        // Only the entries of this part are sent: at position 5000 with 4096 frames the range is
        // 5000 up to, not including, 9096.
        CSidebandList entries(*request.mSidebandList, mPosition, mPosition + chunk);
        const Int64 position = request.mPosition == kSequential ? kSequential : request.mPosition + done;
        CSocketWriteRequest part(request, position, &entries, chunk, mStagingBlock);
        const Int64 n = std::clamp<Int64>(downstream.Write(part), 0, chunk);
        mPosition += n;
        Int64 none = 0;
        const int32_t r = request.MergeResultFrom(part, none, false);
        // Source and counters move by what was accepted. If the downstream took fewer frames and
        // reported no code, the next round converts the remainder again from the writer's buffer.
        source = Advanced(source, n);
        done += n;
        if (r != 0)
            break;
    }
    request.SetResult(0, done, false);
    return request.Finish();
}

// Turns exceptions into return codes, so callers need no handler of their own.
int CreateConverterOutputSocket(CCountedPtr<CSoundPushSocket>& result,
                                const CCountedPtr<CSoundPushSocket>& downstream, const CSampleType& format)
{
    constexpr int32_t kFailed = static_cast<int32_t>(0x8007023E);
    try {
        // The nothrow form covers just the allocation of the socket itself, which yields null; its
        // constructor can still throw, which the handlers below catch.
        CCountedPtr<CSoundPushSocket> socket(
            new (std::nothrow) CSoundConverterOutputSocket(downstream, format, nullptr, 4096));
        if (!socket)
            return kNoxResultOutOfMemory;
        result = socket;
        return 0;
    } catch (int code) {
        // A thrown 0 would read as success to the caller, so it is replaced by a failure code.
        return code != 0 ? code : kFailed;
    } catch (const std::bad_alloc&) {
        return kNoxResultOutOfMemory;
    } catch (...) {
        return kFailed;
    }
}
