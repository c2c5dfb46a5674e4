#pragma once

// Shared pieces of the codec library unit tests: a fixture that gives every
// test a fresh stand-in (scripted unless asked otherwise), and the buffers
// the units take.

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVCompressedData.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/manager/KTAVManager.h"
#include "platform/mainconcept/testing/MCTesting.h"
#include "tests/support/KTAVTestSourceUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace CTestMainConcept {

using Bytes = std::vector<uint8_t>;

class MainConceptTest : public KTAVManagerUnitsTest {
protected:
    void SetUp() override
    {
        // The manager outlives a test, so a pool that already exists is kept.
        if (!KTAVManager::GetInstance()->GetMemoryPoolRAM())
            KTAVManager::GetInstance()->CreateMemoryPoolRAM();
        KTAVManagerUnitsTest::SetUp();
        MCTesting::Reset();
        // Comes after Reset, which clears the previous state; a test that wants another backend
        // selects it in its own body.
        MCTesting::SetBackend(MCTesting::Backend::Scripted);
    }
    void TearDown() override
    {
        KTAVManagerUnitsTest::TearDown();
        MCTesting::Reset();
    }
};

inline std::shared_ptr<KTAVCompressedData> Compressed(const Bytes& bytes, int64_t timestamp = 0,
                                                      bool keyFrame = true)
{
    auto buffer = KTAVCompressedData::GetDataBuffer("test stream", static_cast<uint32_t>(bytes.size()),
                                                    bytes.data());
    if (!buffer)
        return nullptr;
    buffer->SetTimestamp(KTAVTimestamp(timestamp));
    buffer->SetKeyFrame(keyFrame);
    return buffer;
}

// Interleaved 16-bit samples as an audio buffer with time stamp and duration.
inline std::shared_ptr<KTAVAudioBuffer> Pcm(const std::vector<int16_t>& samples, uint32_t rate, uint32_t channels,
                                            int64_t timestamp)
{
    const KTAVAudioFormat format(rate, channels, KTAVAudioSampleTypeInt16, 0);
    const auto bytes = static_cast<int64_t>(samples.size() * sizeof(int16_t));
    auto buffer = KTAVAudioBuffer::GetAudioBuffer("test audio", bytes, format, samples.data(), bytes);
    if (!buffer)
        return nullptr;
    buffer->SetTimestamp(KTAVTimestamp(timestamp));
    // The duration follows from the byte count: 1920 samples of stereo at 48000 Hz are 3840 bytes
    // or 960 frames, which is 20 ms.
    buffer->SetDuration(KTAVDuration(format.GetDurationForByteCount(bytes)));
    return buffer;
}

// A sine tone of frames frames from frame position start.
inline std::vector<int16_t> Tone(double hz, uint32_t rate, uint32_t channels, int64_t start, int64_t frames)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        // The phase is counted from start, so a tone cut into consecutive calls continues without
        // a jump. The factor 0.5 keeps the peak near 16383, half of full scale.
        const double value = 0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(start + i) / rate);
        for (uint32_t channel = 0; channel < channels; ++channel)
            samples[static_cast<size_t>(i * channels + channel)] = static_cast<int16_t>(value * 32767.0);
    }
    return samples;
}

inline Bytes BytesOf(const KTAVMediaBufferPtr& buffer)
{
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferReadLock lock(buffer, &storage);
    // A buffer that gives no RAM storage yields an empty vector.
    if (!storage || storage->GetData() == nullptr)
        return {};
    return Bytes(storage->GetData(), storage->GetData() + storage->GetSize());
}

// The ADTS frames of a file, whole.
inline std::vector<Bytes> SplitAdts(const Bytes& data)
{
    std::vector<Bytes> frames;
    size_t at = 0;
    // Seven bytes are the shortest ADTS header, and the twelve set bits are its sync word;
    // anything else ends the split.
    while (at + 7 <= data.size() && data[at] == 0xFF && (data[at + 1] & 0xF0) == 0xF0) {
        // The frame length has 13 bits spread over three bytes and includes the header: 0x80,
        // 0x2E, 0x7F give 0 + 368 + 3 = 371.
        const size_t length = (static_cast<size_t>(data[at + 3] & 3) << 11) | (static_cast<size_t>(data[at + 4]) << 3) |
                              (data[at + 5] >> 5);
        // A length below 7 could stop the loop from advancing, and a frame cut off by the end of
        // the data is left out.
        if (length < 7 || at + length > data.size())
            break;
        frames.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    return frames;
}

} // namespace CTestMainConcept
