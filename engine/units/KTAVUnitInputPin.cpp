/*
 * Hands buffers arriving at an input pin to the owning unit, together with the pin and its index.
 */
#include "engine/units/KTAVUnitInputPin.h"

#include "engine/units/KTAVUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

std::string InputPinName(int index, const KTAVUnitPtr& unit)
{
    // The name is built before the constructor body checks the unit, so null must be handled here.
    // A unit "Mixer" with index 0 gives "Mixer-In 0".
    const std::string unitName = unit ? unit->GetFriendlyName() : std::string("KTAVUnitInputPin");
    return unitName + "-In " + std::to_string(index);
}

} // namespace

KTAVUnitInputPin::KTAVUnitInputPin(int index, const KTAVUnitPtr& unit, KTAVPinQueueMode mode)
    : KTAVUnitPin(InputPinName(index, unit), index, unit, mode)
{
    if (!unit)
        KTAVAssertionFailed();
}

KTAVResult KTAVUnitInputPin::ReceiveMediaBuffer(const KTAVUnitPtr& /*sender*/, const KTAVMediaBufferPtr& buffer)
{
    return DeliverToUnit(buffer);
}

KTAVResult KTAVUnitInputPin::DeliverToUnit(KTAVMediaBufferPtr buffer)
{
    KTAVUnitPtr unit = GetUnit();
    if (!unit) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // The aliasing constructor shares the object's existing reference count while pointing at the
    // derived type, so no second owner arises.
    std::shared_ptr<KTAVObject> self = weak_from_this().lock();
    std::shared_ptr<KTAVUnitInputPin> pin(self, this);
    return unit->InputMediaBufferReceived(pin, GetPinIndex(), std::move(buffer));
}
