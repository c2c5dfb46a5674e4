#pragma once

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/core/KTAVResult.h"
#include "engine/units/KTAVUnit.h"

#include <cstdint>
#include <functional>

// Generated, time-stamped audio for units that take PCM on an input pin:
// blocks of a fixed frame count in one format (16-bit or float, any rate
// and channel count), stamped one after the other from a start time by the
// frames written so far, so stamps never drift.
//
//   KTAVTestAudioToneSource tone(KTAVAudioFormat(44100, 2, KTAVAudioSampleTypeInt16, 0), 441);
//   tone.SetTone(1000.0, -1.0);
//   tone.FeedTo(*converter, 0, 10);        // 100 ms into input pin 0
class KTAVTestAudioToneSource {
public:
    // Sample value (full scale 1.0) of a frame and channel.
    using Generator = std::function<double(int64_t frame, int channel)>;

    KTAVTestAudioToneSource(const KTAVAudioFormat& format, int64_t framesPerBlock, int64_t startUs = 1000000);

    // The same sine on every channel, at a level in dBFS.
    void SetTone(double frequencyHz, double levelDbfs);
    // Channel c holds (c + 1) / 10 in every frame.
    void SetChannelConstants();
    void SetGenerator(Generator generator) { mGenerator = std::move(generator); }
    // Later blocks are in this format; the stamps go on without a gap.
    void SetFormat(const KTAVAudioFormat& format, int64_t framesPerBlock);

    KTAVAudioBufferPtr NextBlock();
    // Writes count blocks to the unit's input pin; the first failure ends it.
    KTAVResult FeedTo(KTAVUnit& unit, int inputPin, int count);

    const KTAVAudioFormat& GetFormat() const { return mFormat; }
    // The stamp of the next block.
    int64_t GetNextTimestampUs() const;
    int64_t GetFramesWritten() const { return mFrames; }

private:
    KTAVAudioFormat mFormat;
    int64_t mFramesPerBlock;
    // Frames written in the current format, and the time they started at.
    int64_t mFrames = 0;
    int64_t mSegmentStartUs;
    int64_t mSegmentFrames = 0;
    Generator mGenerator;
};
