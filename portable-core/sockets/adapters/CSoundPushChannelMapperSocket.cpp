/*
 * Changes the channel count by copying the leading part of each frame into a block laid out for
 * the downstream. The base class drives it, calling ConvertFrames before each downstream write.
 */
#include "portable-core/sockets/adapters/CSoundPushChannelMapperSocket.h"

#include <algorithm>
#include <cstring>

#include "portable-core/base/NoxResult.h"

namespace {

const CSoundPushSocket& CheckedDownstream(const CCountedPtr<CSoundPushSocket>& downstream, int channels,
                                          const Int64& blockFrames)
{
    if (!downstream || downstream->GetChannelCount() < 1 || channels < 1 || blockFrames < 1)
        NoxThrowIfFailed(kSocketParameterError);
    return *downstream;
}

} // namespace

// The block is requested zeroed, which is what keeps the downstream's extra channels silent.
CSoundPushChannelMapperSocket::CSoundPushChannelMapperSocket(const CCountedPtr<CSoundPushSocket>& downstream,
                                                             int channels, const Int64& blockFrames)
    : CSoundPushBlockSocket(CSoundTraits(CheckedDownstream(downstream, channels, blockFrames).GetSampleType(),
                                         channels, downstream->GetSampleRate()),
                            downstream),
      mBlock(*downstream, blockFrames, true)
{
}

CSoundPushChannelMapperSocket::~CSoundPushChannelMapperSocket() = default;

bool CSoundPushChannelMapperSocket::ConvertFrames(const void* in, const Int64& n)
{
    const size_t width = static_cast<size_t>(GetSampleType().GetBytesPerSample());
    const size_t inFrame = static_cast<size_t>(mFrameSize);
    const size_t outFrame = static_cast<size_t>(mDownstream->mFrameSize);
    // For 16-bit samples, 2 channels into 6 copy 4 bytes per frame and leave 8 at zero; 6 into 2
    // copy the first 4 of 12.
    const size_t common = width * static_cast<size_t>(std::min(GetChannelCount(), mDownstream->GetChannelCount()));
    // The block was zeroed once; only the common channels are ever written.
    const char* from = static_cast<const char*>(in);
    char* out = static_cast<char*>(mBlock.mData);
    // Frames are copied singly because the two strides can differ. DoWrite keeps n within the
    // block's count.
    for (Int64 f = 0; f < n; ++f)
        std::memcpy(out + static_cast<size_t>(f) * outFrame, from + static_cast<size_t>(f) * inFrame, common);
    return true;
}
