/*
 * Forwards input 0 to a pull queue and serves pictures from it on request, repeating the last one
 * when the queue has none to give. Buffers arrive through OnBuffer, while RequestVideoFrame and
 * PullVideoFrame take them out after CheckOutput has approved the state and pin.
 */
#include "tests/support/KTAVTestVideoMixer.h"

#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/units/KTAVUnitOutputPin.h"

KTAVTestVideoMixer::KTAVTestVideoMixer(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVTestFilter("Test Video Mixer", descriptor.filterType, kInputPins, 1, descriptor.blockingInput)
{
    SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModePull);
}

void KTAVTestVideoMixer::OnBuffer(const std::shared_ptr<KTAVUnitInputPin>&, int pinIndex,
                                  const KTAVMediaBufferPtr& buffer)
{
    // Inputs 1 to 3 are recorded by the base but never reach the output.
    if (pinIndex == 0)
        WriteBufferToOutputPin(0, buffer);
}

KTAVResult KTAVTestVideoMixer::CheckOutput(int pinIndex, std::shared_ptr<KTAVUnitOutputPin>& pin) const
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    // A negative index means pin 0, so -1 and 0 select the same queue.
    pin = GetOutputPin(pinIndex < 0 ? 0 : pinIndex);
    return pin ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrNullPointer);
}

KTAVResult KTAVTestVideoMixer::RequestVideoFrame(const KTAVTimestamp& time, int pinIndex)
{
    std::shared_ptr<KTAVUnitOutputPin> pin;
    const KTAVResult result = CheckOutput(pinIndex, pin);
    return result.Succeeded() ? pin->DropBuffersBefore(time) : result;
}

KTAVResult KTAVTestVideoMixer::PullVideoFrame(const KTAVTimestamp& time, std::shared_ptr<KTAVVideoBuffer>* buffer,
                                              int pinIndex)
{
    std::shared_ptr<KTAVUnitOutputPin> pin;
    KTAVResult result = CheckOutput(pinIndex, pin);
    if (!result.Succeeded() || buffer == nullptr)
        return result.Succeeded() ? KTAVResult(KTAVResult::ErrNullPointer) : result;
    std::shared_ptr<KTAVVideoBuffer> picture;
    // Pulled before mMutex is taken, so the lock covers just mLastSent and not the time spent in
    // the pin.
    result = pin->PullVideoBuffer(time, &picture);
    std::lock_guard<std::mutex> lock(mMutex);
    if (result.Succeeded() && picture) {
        mLastSent = picture;
        *buffer = picture;
        return result;
    }
    // Until a first picture has been sent, the pull's own result goes back and *buffer stays
    // untouched.
    if (!mLastSent)
        return result;
    // The repeat is the same object, so earlier holders see the new stamp too.
    mLastSent->SetTimestamp(time);
    mLastSent->SetRepeated(true);
    *buffer = mLastSent;
    return KTAVResult::OkNoDataChanged;
}
