/*
 * Pulls upstream frames through a deinterleaver that fills planes only for the mapped channels,
 * then interleaves those planes in output order. A single output channel needs no second half and
 * goes straight into the caller's buffer. The map is consulted during each read, so
 * SetSourceChannel takes effect without rebuilding anything; replacing the upstream rebuilds the
 * deinterleaver, which is what holds the upstream.
 */
#include "portable-core/sockets/adapters/CSoundChannelSelectorSocket.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/adapters/AdvanceFrames.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

CSoundTraits SelectedTraits(const CCountedPtr<CSoundPullSocket>& upstream, int channels, const int32_t* map,
                            const Int64& step)
{
    if (!upstream || channels < 1 || channels > 64 || !map || step < 1)
        NoxThrowIfFailed(kSocketParameterError);
    const int sourceChannels = upstream->GetChannelCount();
    // The reads index 64-entry plane arrays by upstream channel, so a wider upstream is refused
    // even if the map names only low channels.
    if (sourceChannels > 64)
        NoxThrowIfFailed(kSocketParameterError);
    for (int i = 0; i < channels; ++i)
        if (map[i] < 0 || map[i] >= sourceChannels)
            NoxThrowIfFailed(kSocketParameterError);
    return CSoundTraits(upstream->GetSampleType(), channels, upstream->GetSampleRate());
}

// Frames of one sample of the format.
CDataTraits SampleTraits(const CSoundTraits& traits)
{
    CDataTraits result;
    // With a frame of one sample, the plane block's count is in samples: 3 channels with a step of
    // 480 take 1440.
    result.mFrameSize = traits.GetSampleType().GetBytesPerSample();
    result.mOpsInterchangeable = 1;
    result.mOps = CFrameOps::GetDefault();
    return result;
}

} // namespace

CSoundChannelSelectorSocket::CSoundChannelSelectorSocket(const CCountedPtr<CSoundPullSocket>& upstream, int channels,
                                                         const int32_t* map, const Int64& step)
    : CSoundPullSocket(SelectedTraits(upstream, channels, map, step)),
      mDeinterleaver(new CSoundChannelDeinterleaver(upstream, step)),
      mInterleaver(channels > 1 ? new CSoundChannelInterleaver(*this) : nullptr),
      mStep(step),
      mPlaneBlock(SampleTraits(*this), channels > 1 ? channels * step : 0, false)
{
    std::copy(map, map + channels, mChannelMap.begin());
}

CSoundChannelSelectorSocket::~CSoundChannelSelectorSocket()
{
    mInterleaver.reset();
    mDeinterleaver.reset();
}

void CSoundChannelSelectorSocket::SetSourceChannel(int index, int channel)
{
    if (index < 0 || channel < 0 || index >= GetChannelCount() ||
        channel >= mDeinterleaver->GetSource()->GetChannelCount())
        NoxThrowIfFailed(kSocketParameterError);
    mChannelMap[static_cast<size_t>(index)] = channel;
}

bool CSoundChannelSelectorSocket::SetUpstream(const CCountedPtr<CSoundPullSocket>& upstream)
{
    // Another sample format would be copied into planes sized for this one's.
    if (!upstream || upstream->GetSampleRate() != GetSampleRate() ||
        upstream->GetSampleType() != GetSampleType() || upstream->GetChannelCount() > 64)
        return false;
    // The map is kept, so each used entry must fit the new upstream; a map of {0, 5} rejects one
    // with 4 channels.
    for (int i = 0; i < GetChannelCount(); ++i)
        if (mChannelMap[static_cast<size_t>(i)] >= upstream->GetChannelCount())
            return false;
    // The new deinterleaver is complete before it replaces the old one, so a throw leaves the
    // present upstream in place.
    mDeinterleaver = CCountedPtr<CSoundChannelDeinterleaver>(new CSoundChannelDeinterleaver(upstream, mStep));
    return true;
}

Int64 CSoundChannelSelectorSocket::DoRead(const CSocketReadRequest& request)
{
    const int channels = GetChannelCount();
    void* planes[64] = {};
    if (channels == 1) {
        // Only the mapped plane is set; the others stay null and are skipped. A plane of single
        // samples is already a run of mono frames, so no interleaving follows.
        planes[mChannelMap[0]] = FrameData(request.mBuffer);
        CSocketReadRequest part(request, request.mPosition, nullptr, request.mRequested, request.mBuffer);
        const Int64 got = mDeinterleaver->Read(part, planes);
        Int64 none = 0;
        request.MergeResultFrom(part, none, false);
        request.SetResult(0, std::max<Int64>(got, 0), false);
        return request.Finish();
    }

    // Output planes: a repeated channel shares the plane of its first use.
    void* outputs[64] = {};
    const int width = GetSampleType().GetBytesPerSample();
    const Int64 requested = std::max<Int64>(request.mRequested, 0);
    CFramePointer destination = request.mBuffer;
    Int64 done = 0;
    while (done < requested) {
        const Int64 chunk = std::min(requested - done, mStep);
        // Slices are laid out by chunk, which can shrink on the last pass. A plane left from the
        // pass before would look like a repeated channel.
        std::fill(std::begin(planes), std::end(planes), nullptr);
        char* slice = static_cast<char*>(mPlaneBlock.mData);
        // With map {1, 0, 1}, a chunk of 480 and 4-byte samples, outputs 0 and 2 share the plane
        // at byte 0 and output 1 starts at byte 1920. Repeats only lower the space used.
        for (int i = 0; i < channels; ++i) {
            const int32_t source = mChannelMap[static_cast<size_t>(i)];
            if (planes[source]) {
                outputs[i] = planes[source];
                continue;
            }
            outputs[i] = planes[source] = slice;
            slice += chunk * width;
        }
        CSidebandList entries;
        const Int64 position = request.mPosition == kSequential ? kSequential : request.mPosition + done;
        CSocketReadRequest part(request, position, &entries, chunk, CFramePointer{});
        const Int64 got = std::clamp<Int64>(mDeinterleaver->Read(part, planes), 0, chunk);
        if (got > 0) {
            mInterleaver->Interleave(destination, outputs, got);
            destination = AdvanceFrames(destination, got);
            request.mSidebandList->AppendAll(entries);
            done += got;
        }
        Int64 none = 0;
        // A short read alone does not end the loop; a nonzero merged result does.
        if (request.MergeResultFrom(part, none, false) != 0)
            break;
    }
    request.SetResult(0, done, false);
    return request.Finish();
}

Int64 CSoundChannelSelectorSocket::DoGetFrameCount() const
{
    return mDeinterleaver->GetSource()->GetFrameCount();
}
