#include "engine/processing/KTAVMeterFloatSamples.h"

#include <algorithm>
#include <limits>

void KTAVMeterFloatSamples(CNoxAudioProcessor& processor, int meterChannels, const float* samples, int64_t frames,
                           int channelCount, std::vector<float>& scratch)
{
    if (samples == nullptr || frames <= 0 || channelCount <= 0 || meterChannels <= 0)
        return;
    // Process takes a 32-bit byte count: meter in slices that fit it.
    const int64_t maxFrames = std::numeric_limits<int>::max() / (static_cast<int64_t>(meterChannels) * sizeof(float));
    const int used = std::min(channelCount, meterChannels);
    for (int64_t start = 0; start < frames; start += maxFrames) {
        const int64_t count = std::min(maxFrames, frames - start);
        scratch.assign(static_cast<size_t>(count * meterChannels), 0.0f);
        const float* in = samples + start * channelCount;
        for (int64_t f = 0; f < count; ++f)
            std::copy(in + f * channelCount, in + f * channelCount + used, scratch.begin() + f * meterChannels);
        processor.Process(scratch.data(), static_cast<int>(scratch.size() * sizeof(float)));
    }
}
