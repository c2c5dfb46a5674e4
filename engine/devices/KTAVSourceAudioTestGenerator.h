#pragma once

#include "engine/units/KTAVSource.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>

class KTAVAudioBuffer;

// The audio test source (source type 6, "AudioTestGenerator"): each audio
// request makes one block of 48 kHz float stereo: a cosine tone of half the
// "Test Signal Frequency (Hz)" on the left and a quarter on the right at
// amplitude 0.2, and once per whole second of the time stamps a louder beep
// (0.8) at a stepping pitch. The block goes to the level meter and, with
// "Test Ringbuffer for Audio" (the default), to output pin 0's ring buffer,
// from which pulls take it; without it a pull copies the last block.
//
// The tone's time axis is one frame counter shared by every audio test
// source of the process: each block reserves its frames from it.
class KTAVSourceAudioTestGenerator : public KTAVSource {
public:
    explicit KTAVSourceAudioTestGenerator(KTAVSourceCreationDescriptor descriptor);
    // Deinitialises a source that is still initialised (reported).
    ~KTAVSourceAudioTestGenerator() override;

    void Deinit() override;
    // The audio pin (a ring buffer) in the given mode, then Paused and the
    // level meter, whose result is the result.
    KTAVResult CreateOutputPins(KTAVPinQueueMode mode) override;
    // No video: ErrNoData.
    KTAVResult RequestVideoFrame(const KTAVTimestamp& time, int pinIndex) override;
    KTAVResult PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                              int pinIndex) override;
    // Makes the block for time and duration (only while Running; muted:
    // ErrNoData and nothing made).
    KTAVResult RequestAudioFrame(const KTAVTimestamp& time, const KTAVDuration& duration, int pinIndex) override;
    // From the ring buffer, or a float copy of the last block.
    KTAVResult PullAudioBuffer(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                               const KTAVDuration& duration, int pinIndex) override;
    // ErrNotImplemented.
    KTAVResult PullAudioFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVAudioBuffer>* buffer,
                              int64_t frameCount, int pinIndex) override;
    void SetMuteAudio(bool mute) override;
    // The block length follows the requests: a write is reported and ignored.
    void SetAudioBufferSizeMsec(int64_t milliseconds) override;
    bool HasVideo() const override { return false; }
    bool HasAudio() const override { return true; }

    void SetTestSignalFrequencyHz(int64_t frequency);
    int64_t GetTestSignalFrequencyHz() const;
    void SetTestUseRingbuffer(bool use);
    bool GetTestUseRingbuffer() const;

    // Makes the block for time and duration into block (the old one stays
    // on failure): ErrNullPointer without block or memory.
    KTAVResult GenerateTestSignal(KTAVTimestamp time, KTAVDuration duration, std::shared_ptr<KTAVAudioBuffer>* block);
    // The block made last; empty before.
    std::shared_ptr<KTAVAudioBuffer> GetLastBlock() const;
    int32_t GetBeepCounter() const { return mBeepCounter.load(); }

    // The source's properties plus "Test Signal Frequency (Hz)" and
    // "Test Ringbuffer for Audio".
    static const KVCMap* GetPropertyList();

private:
    friend class KTAVTestSourcesTesting;

    // The frames made by all audio test sources so far.
    static std::atomic<int32_t>& SampleCounter();

    std::atomic<int64_t> mFrequency{880};
    std::atomic<int64_t> mLastTimestamp{-1};
    // Serialises making a block, writing it on and the copy for a pull.
    mutable CNoxThreadMutex mGeneratorMutex{true};
    std::shared_ptr<KTAVAudioBuffer> mLastBlock;
    std::atomic<int32_t> mBeepCounter{0};
    std::atomic<bool> mUseRingbuffer{true};
};
