/*
 * Takes pushed video and audio buffers while the sink is running and writes them to its input
 * pins. Init picks the queue mode from the creation descriptor and hands it to CreateInputPins,
 * and both push methods check the unit state before they touch a pin. The audio buffer size is an
 * atomic reached through the property map.
 */
#include "engine/units/KTAVSink.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/units/KTAVDeinitAtDestruction.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

// Video and audio are the only two things a sink is pushed.
constexpr int kMaxExpectedInputPins = 2;

} // namespace

KTAVSink::KTAVSink(const std::string& friendlyName, const KVCMap* properties,
                   const KTAVSinkCreationDescriptor& descriptor, int numInputPins)
    : KTAVUnit(friendlyName, properties != nullptr ? properties : KTAVSink::GetPropertyList(), numInputPins, 0),
      mDescriptor(descriptor)
{
}

KTAVSink::~KTAVSink()
{
    // The parts of a derived sink are already gone here, so the call names KTAVSink's own Deinit.
    KTAVDeinitAtDestruction(*this, [this] { KTAVSink::Deinit(); });
}

const KVCMap* KTAVSink::GetPropertyList()
{
    // Built once, on the first call, and then shared by the sinks that pass no map.
    static const KVCMap* map = KVCMapBuilder<KTAVSink>(KTAVUnit::GetPropertyList())
                                   .Int(kKTAVPropAudioBufferSizeMs, KVCPropertyAccessReadWrite,
                                        &KTAVSink::SetAudioBufferSizeMsec, &KTAVSink::GetAudioBufferSizeMsec)
                                   .Build();
    return map;
}

KTAVResult KTAVSink::Init()
{
    // CreateInputPins is virtual, so a sink that overrides it is reached from here too.
    return CreateInputPins(mDescriptor.blockingInput ? KTAVPinQueueModeThreadedBlocking : KTAVPinQueueModeThreaded);
}

void KTAVSink::Deinit()
{
    KTAVUnit::Deinit();
}

void KTAVSink::SetAudioBufferSizeMsec(int64_t milliseconds)
{
    mAudioBufferSizeMsec.store(milliseconds, std::memory_order_relaxed);
}

int64_t KTAVSink::GetAudioBufferSizeMsec() const
{
    return mAudioBufferSizeMsec.load(std::memory_order_relaxed);
}

KTAVResult KTAVSink::CreateInputPins(KTAVPinQueueMode mode)
{
    return KTAVUnit::CreatePins(mode, KTAVPinQueueModeNone);
}

int32_t KTAVSink::GetSinkType() const
{
    return mDescriptor.sinkType;
}

bool KTAVSink::GetOutputFlag() const
{
    return mDescriptor.outputFlag;
}

KTAVResult KTAVSink::PushVideoBuffer(KTAVMediaBufferPtr buffer)
{
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    if (GetNumInputPins() > kMaxExpectedInputPins)
        KTAVAssertionFailed();
    return WriteBufferToInputPin(0, std::move(buffer));
}

KTAVResult KTAVSink::PushAudioBuffer(KTAVMediaBufferPtr buffer)
{
    if (GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    if (GetNumInputPins() > kMaxExpectedInputPins)
        KTAVAssertionFailed();
    // With two pins audio takes pin 1; with one it shares pin 0 with PushVideoBuffer.
    return WriteBufferToInputPin(GetNumInputPins() >= 2 ? 1 : 0, std::move(buffer));
}
