#pragma once

// Audio blocks for the processing tests: interleaved float (or 16-bit)
// samples with a time stamp and duration, and their samples read back.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"

#include <cstdint>
#include <vector>

inline KTAVAudioBufferPtr MakeFloatBlock(const std::vector<float>& samples, uint32_t channels = 2,
                                         int64_t timestampUs = 0, int64_t durationUs = 20000,
                                         uint32_t sampleRate = 48000)
{
    const KTAVAudioFormat format(sampleRate, channels, KTAVAudioSampleTypeFloat, 0);
    const int64_t bytes = static_cast<int64_t>(samples.size() * sizeof(float));
    auto block = KTAVAudioBuffer::GetAudioBuffer("test block", bytes, format, samples.data(), bytes);
    if (block) {
        block->SetTimestamp(KTAVTimestamp(timestampUs));
        block->SetDuration(KTAVDuration(durationUs));
    }
    return block;
}

// frames x channels samples of one value.
inline KTAVAudioBufferPtr MakeConstantBlock(float value, int64_t frames = 960, uint32_t channels = 2,
                                            int64_t timestampUs = 0, int64_t durationUs = 20000)
{
    return MakeFloatBlock(std::vector<float>(static_cast<size_t>(frames * channels), value), channels, timestampUs,
                          durationUs);
}

inline KTAVAudioBufferPtr MakeInt16Block(const std::vector<int16_t>& samples, uint32_t channels = 2)
{
    const KTAVAudioFormat format(48000, channels, KTAVAudioSampleTypeInt16, 0);
    const int64_t bytes = static_cast<int64_t>(samples.size() * sizeof(int16_t));
    auto block = KTAVAudioBuffer::GetAudioBuffer("test block", bytes, format, samples.data(), bytes);
    if (block)
        block->SetDuration(KTAVDuration(20000));
    return block;
}

inline std::vector<float> ReadFloats(const KTAVAudioBufferPtr& block)
{
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferReadLock lock(block, &storage);
    if (!lock.IsLocked() || !storage)
        return {};
    const auto* data = reinterpret_cast<const float*>(storage->GetData());
    return std::vector<float>(data, data + storage->GetSize() / static_cast<int64_t>(sizeof(float)));
}
