/*
 * Compares PCM formats and converts between durations, frames and bytes.
 */
#include "engine/buffers/KTAVAudioFormat.h"

#include <cmath>

bool KTAVAudioFormat::IsEqual(const std::shared_ptr<KTAVMediaFormat>& other) const
{
    const auto* audio = dynamic_cast<const KTAVAudioFormat*>(other.get());
    return audio != nullptr && audio->mSampleRate == mSampleRate && audio->mChannelCount == mChannelCount
        && audio->mSampleType == mSampleType;
}

uint32_t KTAVAudioFormat::GetBytesPerFrame() const
{
    return (GetBitsPerSample() * mChannelCount) / 8;
}

int64_t KTAVAudioFormat::GetSampleCountForDuration(int64_t durationUs) const
{
    // Rounding up makes the frames cover the whole duration: 1000 us at 44100 Hz is 44.1, so 45
    // frames.
    return static_cast<int64_t>(std::ceil(static_cast<double>(durationUs) * (mSampleRate / 1000000.0)));
}

int64_t KTAVAudioFormat::GetByteCountForDuration(int64_t durationUs) const
{
    return GetSampleCountForDuration(durationUs) * GetBytesPerFrame();
}

int64_t KTAVAudioFormat::GetDurationForByteCount(int64_t byteCount) const
{
    const int64_t bytesPerFrame = GetBytesPerFrame();
    if (bytesPerFrame == 0 || mSampleRate == 0)
        return 0;
    // Both divisions truncate. Those 45 frames, 180 bytes in 16-bit stereo, give 1020 us, so a
    // round trip need not return the starting duration.
    return ((byteCount * 1000000) / bytesPerFrame) / static_cast<int64_t>(mSampleRate);
}
