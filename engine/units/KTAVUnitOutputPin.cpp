/*
 * Fans buffers out to the receivers connected to an output pin. In Passthrough mode Deliver calls
 * them on the writer's thread; in other modes the buffer goes to the pin's queue. The receiver
 * list holds weak references, so a connection does not keep a receiver alive, and mReceiverMutex
 * guards every access to it.
 */
#include "engine/units/KTAVUnitOutputPin.h"

#include "engine/units/KTAVUnit.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <array>
#include <vector>

namespace {

constexpr size_t kExpectedMaxReceivers = 4;

std::string OutputPinName(int index, const KTAVUnitPtr& unit)
{
    const std::string unitName = unit ? unit->GetFriendlyName() : std::string("KTAVUnitOutputPin");
    return unitName + "-Out " + std::to_string(index);
}

} // namespace

KTAVUnitOutputPin::KTAVUnitOutputPin(int index, const KTAVUnitPtr& unit, KTAVPinQueueMode mode)
    : KTAVUnitPin(OutputPinName(index, unit), index, unit, mode)
{
}

KTAVUnitOutputPin::~KTAVUnitOutputPin() = default;

bool KTAVUnitOutputPin::IsOutputQueueMode(KTAVPinQueueMode mode)
{
    return mode != KTAVPinQueueModeThreaded && mode != KTAVPinQueueModeThreadedBlocking;
}

KTAVResult KTAVUnitOutputPin::ReceiveMediaBuffer(const KTAVUnitPtr& /*sender*/, const KTAVMediaBufferPtr& buffer)
{
    return Deliver(buffer);
}

KTAVResult KTAVUnitOutputPin::Deliver(KTAVMediaBufferPtr buffer)
{
    if (GetQueueMode() != KTAVPinQueueModePassthrough)
        return AddBuffer(std::move(buffer));

    // A failing receiver does not stop the others, and the last failure is what the caller gets:
    // Ok, an error, Ok answers the error.
    KTAVResult result = KTAVResult::Ok;
    // The receivers taken for the delivery are let go after the receiver
    // lock: the last reference to one may end its unit, whose teardown takes
    // that unit's locks, which its connection takes before this one.
    std::array<std::shared_ptr<KTAVMediaBufferDelegate>, 4> held;
    // Locals are destroyed in reverse order, so the locker must stay declared below both holders
    // to unlock first. Up to four receivers fit the array; a fifth goes into the vector.
    std::vector<std::shared_ptr<KTAVMediaBufferDelegate>> moreHeld;
    size_t heldCount = 0;
    CNoxThreadMutexLocker locker(mReceiverMutex);
    for (const Receiver& entry : mReceivers) {
        std::shared_ptr<KTAVMediaBufferDelegate> receiver = entry.delegate.lock();
        if (!receiver)
            continue;
        // The raw inputPin is usable only while the locked receiver keeps its object alive. Input
        // pins get the buffer through their queue, other delegates by a direct call.
        KTAVResult delivered = KTAVResult::Ok;
        if (entry.inputPin)
            delivered = entry.inputPin->AddBuffer(buffer);
        else
            delivered = receiver->ReceiveMediaBuffer(GetUnit(), buffer);
        if (!delivered.Succeeded())
            result = delivered;
        if (heldCount < held.size())
            held[heldCount++] = std::move(receiver);
        else
            moreHeld.push_back(std::move(receiver));
    }
    return result;
}

KTAVResult KTAVUnitOutputPin::AddReceiver(std::shared_ptr<KTAVMediaBufferDelegate> receiver)
{
    // The cast is done once at connection, sparing Deliver one per buffer. Duplicates are not
    // filtered: a receiver added twice gets each buffer twice.
    KTAVUnitInputPin* inputPin = dynamic_cast<KTAVUnitInputPin*>(receiver.get());
    CNoxThreadMutexLocker locker(mReceiverMutex);
    mReceivers.push_back(Receiver{receiver, inputPin});
    if (mReceivers.size() > kExpectedMaxReceivers)
        KTAVAssertionFailed();
    return KTAVResult::Ok;
}

KTAVResult KTAVUnitOutputPin::RemoveReceiver(std::shared_ptr<KTAVMediaBufferDelegate> receiver)
{
    CNoxThreadMutexLocker locker(mReceiverMutex);
    // Drops every entry of this receiver, and expired entries along with them.
    mReceivers.remove_if([&receiver](const Receiver& entry) {
        std::shared_ptr<KTAVMediaBufferDelegate> live = entry.delegate.lock();
        return !live || live == receiver;
    });
    return KTAVResult::Ok;
}

void KTAVUnitOutputPin::ClearReceivers()
{
    CNoxThreadMutexLocker locker(mReceiverMutex);
    mReceivers.clear();
}

// Expired receivers still count until RemoveReceiver or ClearReceivers drops them.
int32_t KTAVUnitOutputPin::GetReceiverCount()
{
    CNoxThreadMutexLocker locker(mReceiverMutex);
    return static_cast<int32_t>(mReceivers.size());
}

// The copy holds weak references, so a caller must lock each one and expect some to be gone.
KTAVUnitOutputPin::ReceiverList KTAVUnitOutputPin::GetReceivers()
{
    CNoxThreadMutexLocker locker(mReceiverMutex);
    ReceiverList receivers;
    for (const Receiver& entry : mReceivers)
        receivers.push_back(entry.delegate);
    return receivers;
}
