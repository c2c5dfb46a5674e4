#pragma once

#include "engine/units/KTAVSinkCreationDescriptor.h"
#include "engine/units/KTAVSinkInterface.h"
#include "engine/units/KTAVUnit.h"
#include "engine/units/KTAVUnitPushInterface.h"

#include <atomic>
#include <cstdint>
#include <string>

// The base of the units at the end of a pipeline: input pins, no output
// pins. The processor pushes video to input pin 0 and audio to input pin 1
// (pin 0 too on a sink with one input pin), only while the sink is Running;
// the pins deliver to the concrete sink's InputMediaBufferReceived. A
// concrete sink answers AcceptsVideo and AcceptsAudio, makes its pins in its
// Init (KTAVSink::Init or CreateInputPins) and stores Paused.
class KTAVSink : public KTAVUnit, public KTAVSinkInterface, public KTAVUnitPushInterface {
public:
    // A null map selects the sink map (the unit's plus "Audio Buffer Size (ms)").
    KTAVSink(const std::string& friendlyName, const KVCMap* properties, const KTAVSinkCreationDescriptor& descriptor,
             int numInputPins);
    // Deinitialises a sink that is still initialised.
    ~KTAVSink() override;

    // Threaded input pins (ThreadedBlocking with blocking input); leaves the state.
    KTAVResult Init() override;
    void Deinit() override;
    // -1 means not set.
    virtual void SetAudioBufferSizeMsec(int64_t milliseconds);
    virtual int64_t GetAudioBufferSizeMsec() const;
    virtual KTAVResult CreateInputPins(KTAVPinQueueMode mode);
    int32_t GetSinkType() const override;
    bool GetOutputFlag() const override;
    // ErrInvalidState unless Running; nothing is queued then.
    KTAVResult PushVideoBuffer(KTAVMediaBufferPtr buffer) override;
    KTAVResult PushAudioBuffer(KTAVMediaBufferPtr buffer) override;

    const KTAVSinkCreationDescriptor& GetDescriptor() const { return mDescriptor; }

    static const KVCMap* GetPropertyList();

private:
    std::atomic<int64_t> mAudioBufferSizeMsec{-1};
    const KTAVSinkCreationDescriptor mDescriptor;
};
