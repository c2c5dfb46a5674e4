/*
 * Turns a generator function into time-stamped PCM blocks and can write them straight into a
 * unit's input pin. NextBlock samples the generator per frame and channel, wraps the samples in an
 * audio buffer and then advances two counters. The total frame count drives the generator, while
 * the count since the last format change drives the time stamps. FeedTo repeats this until the
 * count is reached or a step fails.
 */
#include "tests/support/KTAVTestAudioToneSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

KTAVTestAudioToneSource::KTAVTestAudioToneSource(const KTAVAudioFormat& format, int64_t framesPerBlock,
                                                 int64_t startUs)
    : mFormat(format), mFramesPerBlock(framesPerBlock), mSegmentStartUs(startUs)
{
    SetTone(1000.0, -1.0);
}

void KTAVTestAudioToneSource::SetTone(double frequencyHz, double levelDbfs)
{
    // Level to linear peak: -20 dBFS gives 0.1, and the default -1 dBFS gives about 0.891.
    const double amplitude = std::pow(10.0, levelDbfs / 20.0);
    // The lambda reads the sample rate through this at call time, so a tone keeps its frequency in
    // Hz after SetFormat changes the rate. It also ties the generator to this object's address.
    mGenerator = [this, frequencyHz, amplitude](int64_t frame, int) {
        return amplitude * std::sin(2.0 * M_PI * frequencyHz * static_cast<double>(frame) / mFormat.GetSampleRate());
    };
}

void KTAVTestAudioToneSource::SetChannelConstants()
{
    mGenerator = [](int64_t, int channel) { return (channel + 1) / 10.0; };
}

void KTAVTestAudioToneSource::SetFormat(const KTAVAudioFormat& format, int64_t framesPerBlock)
{
    // Must come before the other assignments, because the next stamp is worked out from the old
    // rate and the old segment count.
    mSegmentStartUs = GetNextTimestampUs();
    mSegmentFrames = 0;
    mFormat = format;
    mFramesPerBlock = framesPerBlock;
}

int64_t KTAVTestAudioToneSource::GetNextTimestampUs() const
{
    // Working from the segment's total keeps rounding from adding up: at 48000 Hz, blocks of 1024
    // frames start at offsets 0, 21333, 42666 and 64000 us.
    return mSegmentStartUs + mSegmentFrames * 1000000 / static_cast<int64_t>(mFormat.GetSampleRate());
}

KTAVAudioBufferPtr KTAVTestAudioToneSource::NextBlock()
{
    const int channels = static_cast<int>(mFormat.GetChannelCount());
    const int64_t samples = mFramesPerBlock * channels;
    std::vector<float> floats;
    std::vector<int16_t> shorts;
    for (int64_t f = 0; f < mFramesPerBlock; ++f) {
        for (int c = 0; c < channels; ++c) {
            const double v = mGenerator(mFrames + f, c);
            // Full scale 1.0 becomes 32768, one above the int16 range, so it is clamped to 32767
            // before the cast. Other sample types take the float branch unclamped.
            if (mFormat.GetSampleType() == KTAVAudioSampleTypeInt16)
                shorts.push_back(static_cast<int16_t>(std::clamp(std::lround(v * 32768.0), -32768L, 32767L)));
            else
                floats.push_back(static_cast<float>(v));
        }
    }
    const bool isShort = mFormat.GetSampleType() == KTAVAudioSampleTypeInt16;
    const int64_t bytes = samples * (isShort ? 2 : 4);
    const void* data = isShort ? static_cast<const void*>(shorts.data()) : static_cast<const void*>(floats.data());
    KTAVAudioBufferPtr block = KTAVAudioBuffer::GetAudioBuffer("test tone", bytes, mFormat, data, bytes);
    // Returning before the counters move means a failed allocation uses up no frames and no time.
    if (!block)
        return nullptr;
    const int64_t start = GetNextTimestampUs();
    mFrames += mFramesPerBlock;
    mSegmentFrames += mFramesPerBlock;
    block->SetTimestamp(KTAVTimestamp(start));
    // The duration is the distance to the next stamp, so blocks abut exactly even when lengths
    // differ by rounding, as in 21333, 21333, 21334 us.
    block->SetDuration(KTAVDuration(GetNextTimestampUs() - start));
    return block;
}

KTAVResult KTAVTestAudioToneSource::FeedTo(KTAVUnit& unit, int inputPin, int count)
{
    for (int i = 0; i < count; ++i) {
        KTAVAudioBufferPtr block = NextBlock();
        if (!block)
            return KTAVResult::ErrInsufficientMemory;
        const KTAVResult result = unit.WriteBufferToInputPin(inputPin, block);
        if (!result.Succeeded())
            return result;
    }
    return KTAVResult::Ok;
}
