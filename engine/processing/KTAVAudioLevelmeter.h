#pragma once

#include "engine/processing/CNoxAudioProcessor.h"
#include "engine/units/KTAVFilter.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <memory>
#include <vector>

// The VU meter unit (filter type 10): every audio buffer that reaches its
// input pin is measured and consumed, its samples dealt in turn to the
// eight meters of a float processor, continuing from buffer to buffer; the
// held peaks of the first two meters are read-only properties in dB.
// Nothing is written to its output pin.
class KTAVAudioLevelmeter : public KTAVFilter {
public:
    static constexpr int kMeterChannels = 8;

    explicit KTAVAudioLevelmeter(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVAudioLevelmeter() override;

    // Passthrough input and output.
    KTAVResult Init() override;
    void Deinit() override;
    // Makes the pins, stores Paused and makes the processor (48 dB/s).
    KTAVResult InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;

    // dB of a channel's held peak (-1: the mean of all eight); a reading
    // above 1.0 dB resets the meters after it is read. 0.0 without a
    // processor or for a channel of 8 or more.
    double GetVULevel(int channel) const;
    double GetVULevelChannel1() const { return GetVULevel(0); }
    double GetVULevelChannel2() const { return GetVULevel(1); }
    // Values of 0 or below are ignored; 0.0 reads without a processor.
    void SetVUDecreaseValue(double decibelsPerSecond);
    double GetVUDecreaseValue() const;

    static const KVCMap* GetPropertyList();

private:
    mutable CNoxThreadMutex mMutex{true};
    std::unique_ptr<CNoxAudioProcessor> mProcessor;
    std::vector<float> mScratch;
};
