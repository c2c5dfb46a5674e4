#pragma once

#include "engine/units/KTAVUnitPullInterface.h"
#include "tests/support/KTAVTestUnits.h"

#include <memory>
#include <mutex>

class KTAVVideoBuffer;

// A stand-in for the video mixer (filter type 4): passthrough input pins,
// whose input 0 becomes the canvas picture on output pin 0 (a pull queue) on
// the writer's thread, and the mixer's pull interface: a request drops the
// canvas pictures that end before the due time; a pull takes the next one,
// or, when none came, sends the last one again stamped with the due time
// and marked repeated (OkNoDataChanged).
class KTAVTestVideoMixer : public KTAVTestFilter, public KTAVUnitPullInterface {
public:
    static constexpr int kInputPins = 4;

    explicit KTAVTestVideoMixer(const KTAVFilterCreationDescriptor& descriptor);

    KTAVResult RequestVideoFrame(const KTAVTimestamp& time, int pinIndex) override;
    KTAVResult PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                              int pinIndex) override;
    KTAVResult RequestAudioFrame(const KTAVTimestamp&, const KTAVDuration&, int) override
    {
        return KTAVResult::ErrNotImplemented;
    }
    KTAVResult PullAudioBuffer(const KTAVTimestamp&, std::shared_ptr<KTAVAudioBuffer>*, const KTAVDuration&,
                               int) override
    {
        return KTAVResult::ErrNotImplemented;
    }
    KTAVResult PullAudioFrame(const KTAVTimestamp&, std::shared_ptr<KTAVAudioBuffer>*, int64_t, int) override
    {
        return KTAVResult::ErrNotImplemented;
    }

protected:
    void OnBuffer(const std::shared_ptr<KTAVUnitInputPin>& pin, int pinIndex,
                  const KTAVMediaBufferPtr& buffer) override;

private:
    // ErrNotInitialized, ErrInvalidState unless Running, ErrNullPointer without the pin.
    KTAVResult CheckOutput(int pinIndex, std::shared_ptr<KTAVUnitOutputPin>& pin) const;

    std::mutex mMutex;
    std::shared_ptr<KTAVVideoBuffer> mLastSent;
};
