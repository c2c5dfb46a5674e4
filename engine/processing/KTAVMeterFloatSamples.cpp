/*
 * Feeds a read-only block of float samples to a processor through a scratch copy, one slice at a
 * time, in order.
 */
#include "engine/processing/KTAVMeterFloatSamples.h"

#include <algorithm>
#include <cstring>
#include <limits>

void KTAVMeterFloatSamples(CNoxAudioProcessor& processor, const uint8_t* bytes, int64_t byteCount,
                           std::vector<float>& scratch)
{
    if (bytes == nullptr || byteCount < static_cast<int64_t>(sizeof(float)))
        return;
    // Process takes a 32-bit byte count: meter in slices that fit it.
    constexpr int64_t kSliceSamples = std::numeric_limits<int>::max() / static_cast<int64_t>(sizeof(float));
    // Bytes after the last whole sample are dropped: 10 bytes meter as 2 samples.
    const int64_t samples = byteCount / static_cast<int64_t>(sizeof(float));
    for (int64_t start = 0; start < samples; start += kSliceSamples) {
        const int64_t count = std::min(kSliceSamples, samples - start);
        scratch.resize(static_cast<size_t>(count));
        // Copying bytes also means the source need not be aligned for float.
        std::memcpy(scratch.data(), bytes + start * static_cast<int64_t>(sizeof(float)),
                    static_cast<size_t>(count) * sizeof(float));
        processor.Process(scratch.data(), static_cast<int>(count * static_cast<int64_t>(sizeof(float))));
    }
}
