/*
 * Backs the test units with a mutex-guarded event log and constructors that pass names,
 * descriptors and pin counts on to the engine bases. A buffer reaching an input pin is recorded by
 * KTAVTestUnitBase first and then handed to OnBuffer, where the filter forwards it.
 */
#include "tests/support/KTAVTestUnits.h"

void KTAVTestEventLog::Add(const std::string& event)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.push_back(event);
}

std::vector<std::string> KTAVTestEventLog::Events()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The copy is made while the lock is held, so the caller gets a snapshot that later Add or
    // Clear calls leave alone.
    return mEvents;
}

void KTAVTestEventLog::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.clear();
}

KTAVTestUnit::KTAVTestUnit(const std::string& name, int numInputPins, int numOutputPins)
    : KTAVTestUnitBase<KTAVUnit>(name, nullptr, numInputPins, numOutputPins)
{
}

KTAVTestFilter::KTAVTestFilter(const std::string& name, int32_t filterType, int numInputPins, int numOutputPins,
                               bool blockingInput)
    : KTAVTestUnitBase<KTAVFilter>(name, nullptr, KTAVFilterCreationDescriptor{filterType, blockingInput},
                                   numInputPins, numOutputPins)
{
}

void KTAVTestFilter::OnBuffer(const std::shared_ptr<KTAVUnitInputPin>&, int pinIndex,
                              const KTAVMediaBufferPtr& buffer)
{
    // With 2 inputs and 1 output, a buffer on pin 1 goes no further, though it has already been
    // recorded.
    if (pinIndex < GetNumOutputPins())
        WriteBufferToOutputPin(pinIndex, buffer);
}

KTAVTestSink::KTAVTestSink(const std::string& name, int numInputPins, int32_t sinkType, bool blockingInput,
                           bool outputFlag)
    : KTAVTestUnitBase<KTAVSink>(name, nullptr, KTAVSinkCreationDescriptor{sinkType, 0, blockingInput, outputFlag},
                                 numInputPins)
{
}

KTAVTestSink::KTAVTestSink(const std::string& name, const KVCMap* properties,
                           const KTAVSinkCreationDescriptor& descriptor, int numInputPins)
    : KTAVTestUnitBase<KTAVSink>(name, properties, descriptor, numInputPins)
{
}

KTAVTestSource::KTAVTestSource(const std::string& name, int numOutputPins, int32_t sourceType, int32_t usageType)
    : KTAVTestUnitBase<KTAVSource>(name, nullptr, KTAVSourceCreationDescriptor{sourceType, usageType},
                                   numOutputPins),
      mHasAudio(numOutputPins >= 2)
{
    // Must be set before Init, because InitPins calls CreatePins with stored modes and falls back
    // to the base Init without them.
    SetPinModes(KTAVPinQueueModeNone, KTAVPinQueueModePull);
}

KTAVResult KTAVTestSource::Init()
{
    return InitPins();
}
