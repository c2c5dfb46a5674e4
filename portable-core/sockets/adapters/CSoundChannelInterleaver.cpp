/*
 * Sets up the frame size and ops of an interleaved format, then merges separate channel planes
 * into such frames through the shared interleave loop.
 */
#include "portable-core/sockets/adapters/CSoundChannelInterleaver.h"

#include <algorithm>

#include "portable-core/sockets/core/SoundFrameSize.h"
#include "portable-core/sound/CFrameOps.h"
#include "portable-core/sound/SoundLoopsRecords.h"
#include "portable-core/sound/SoundLoopsRunners.h"

CSoundChannelInterleaver::CSoundChannelInterleaver(const CSoundTraits& traits) : CSoundTraits(traits)
{
    mFrameSize = SoundFrameSize(mSampleType, mChannelCount);
    mOpsInterchangeable = 1;
    mOps = CFrameOps::GetDefault();
}

CSoundChannelInterleaver::~CSoundChannelInterleaver() = default;

void CSoundChannelInterleaver::Interleave(const CFramePointer& buffer, void* const* planes, const Int64& frames)
{
    // The cursor array holds 64 entries, so the channel count is capped to that before the copy.
    const int channels = std::clamp(mChannelCount, 0, 64);
    void* cursor[64];
    std::copy(planes, planes + channels, cursor);
    // A buffer whose ops are not interchangeable counts as having no data, so nothing is written
    // to it.
    void* data = buffer.mOpsInterchangeable ? buffer.mData : nullptr;
    if (!data || frames <= 0)
        return;
    SoundLoopsChannelContext record{cursor, &data, static_cast<int32_t>(frames), channels,
                                    mSampleType.GetBytesPerSample(), 0};
    SoundLoopsInterleave(&record);
}
