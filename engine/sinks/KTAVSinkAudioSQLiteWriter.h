#pragma once

#include "engine/sinks/SampleAggregationFunnel.h"
#include "engine/units/KTAVSink.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sound/CSampleFunnel.h"

#include <array>
#include <cstddef>
#include <memory>

// The audio writer sink (sink type 10, which nothing asks for): every float
// audio buffer's samples are handed in turn to eight per-channel collectors,
// which are emptied again after the buffer; nothing is stored or sent.
// Buffers arrive from one thread at a time; the sample chain has no lock.
class KTAVSinkAudioSQLiteWriter : public KTAVSink {
public:
    static constexpr int32_t kSinkType = 10;
    static constexpr size_t kCollectorCount = 8;

    explicit KTAVSinkAudioSQLiteWriter(const KTAVSinkCreationDescriptor& descriptor);
    ~KTAVSinkAudioSQLiteWriter() override;

    // Two Passthrough input pins, then Paused.
    KTAVResult Init() override;
    // Uninitialized; the sample chain and the collectors stay.
    void Deinit() override;
    // Float buffers of up to eight channels only (others: ErrInvalidFormat);
    // a buffer that is not audio is taken with Ok.
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    bool AcceptsAudio() override { return true; }
    bool AcceptsVideo() override { return false; }

    // Collector i, for tests of what it holds.
    const SampleAggregationFunnel& GetCollector(size_t index) const { return *mCollectors[index]; }

private:
    std::array<CCountedPtr<SampleAggregationFunnel>, kCollectorCount> mCollectors;
    std::unique_ptr<CSampleFunnel> mSampleFilter;
};
