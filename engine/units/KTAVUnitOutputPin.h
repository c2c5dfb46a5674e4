#pragma once

#include "engine/units/KTAVUnitPin.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <list>
#include <memory>

class KTAVUnitInputPin;

// An output pin: buffers its queue delivers go to every connected receiver,
// in the order of connection. Receivers are held weakly; one that is gone is
// skipped. Named "<unit>-Out <index>", or "KTAVUnitOutputPin-Out <index>"
// without a unit. It takes every mode but Threaded and ThreadedBlocking: a
// worker would hand each buffer straight back to the pin's own queue.
class KTAVUnitOutputPin : public KTAVUnitPin {
public:
    using ReceiverList = std::list<std::weak_ptr<KTAVMediaBufferDelegate>>;

    KTAVUnitOutputPin(int index, const KTAVUnitPtr& unit, KTAVPinQueueMode mode);
    ~KTAVUnitOutputPin() override;

    // The sender is not used.
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer) override;
    std::string GetDelegateName() override { return GetName(); }
    bool TakesQueueMode(KTAVPinQueueMode mode) const override { return IsOutputQueueMode(mode); }
    static bool IsOutputQueueMode(KTAVPinQueueMode mode);

    // Passthrough: hands the buffer to every receiver (an input pin through
    // its AddBuffer, anything else through ReceiveMediaBuffer with this pin's
    // unit as sender) and answers Ok or the last failure. In other modes the
    // buffer goes back into this pin's own AddBuffer.
    virtual KTAVResult Deliver(KTAVMediaBufferPtr buffer);
    virtual std::string GetName() const { return GetFriendlyName(); }

    // Appends (more than 4 receivers are reported, and kept).
    KTAVResult AddReceiver(std::shared_ptr<KTAVMediaBufferDelegate> receiver);
    // Takes out every entry naming receiver and every entry that is gone.
    KTAVResult RemoveReceiver(std::shared_ptr<KTAVMediaBufferDelegate> receiver);
    void ClearReceivers();
    // Entries, live or not.
    int32_t GetReceiverCount();
    ReceiverList GetReceivers();

protected:
    KTAVResult DeliverDirect(KTAVMediaBufferPtr buffer) override { return Deliver(std::move(buffer)); }

private:
    // Held while the receivers are called, so a connection change waits
    // for a delivery in progress.
    CNoxThreadMutex mReceiverMutex{true};
    // Each receiver with its input-pin side, found once when it connects.
    struct Receiver {
        std::weak_ptr<KTAVMediaBufferDelegate> delegate;
        KTAVUnitInputPin* inputPin;
    };
    std::list<Receiver> mReceivers;
};
