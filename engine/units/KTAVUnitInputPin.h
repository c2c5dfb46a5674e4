#pragma once

#include "engine/units/KTAVUnitPin.h"

// An input pin: buffers its queue delivers go to its unit's
// InputMediaBufferReceived. Named "<unit>-In <index>".
class KTAVUnitInputPin : public KTAVUnitPin {
public:
    // unit must be given: the pin is named after it.
    KTAVUnitInputPin(int index, const KTAVUnitPtr& unit, KTAVPinQueueMode mode);

    // The sender is not used.
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer) override;
    std::string GetDelegateName() override { return GetName(); }

    // ErrNullPointer once the unit is gone.
    virtual KTAVResult DeliverToUnit(KTAVMediaBufferPtr buffer);
    virtual std::string GetName() const { return GetFriendlyName(); }

protected:
    KTAVResult DeliverDirect(KTAVMediaBufferPtr buffer) override { return DeliverToUnit(std::move(buffer)); }
};
