#pragma once

#include "engine/buffers/KTAVMediaFormat.h"
#include "engine/units/KTAVFilter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The delay filter (type 9): its Threaded input queue holds each buffer
// back until the buffer is as old as the delay, then the buffer leaves on
// output pin 0 with the delay added to its time stamp. The queue is sized
// for the delay in 40 ms buffers of the stream's format: none below 40 ms,
// where the queue keeps its own minimum of one.
class KTAVFilterDelay : public KTAVFilter {
public:
    explicit KTAVFilterDelay(const KTAVFilterCreationDescriptor& descriptor);
    ~KTAVFilterDelay() override;

    // Delay 0, Threaded input sized for 2000 ms, Passthrough output.
    KTAVResult Init() override;
    void Deinit() override;
    KTAVResult InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;

    // "Source Audio Delay (ms)", stored as given; a negative delay holds
    // nothing back and moves the time stamps back.
    virtual void SetAudioDelayMsec(int64_t milliseconds);
    virtual int64_t GetAudioDelayMsec() const;

    // ErrNullPointer without input pin 0 or with a stream format that is
    // not audio.
    KTAVResult ConfigureInputQueue(int64_t milliseconds);

    static const KVCMap* GetPropertyList();

private:
    std::atomic<int64_t> mDelayMsec{0};
    // Written by the delivery thread, read by the setter's.
    mutable std::mutex mFormatMutex;
    std::shared_ptr<KTAVMediaFormat> mStreamFormat;
};
