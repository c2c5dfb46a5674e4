#include "engine/units/KTAVAuxiliaryUnitSlot.h"

#include <utility>

KTAVUnitPtr KTAVAuxiliaryUnitSlot::GetUnit() const
{
    std::lock_guard<std::mutex> lock(mUnitMutex);
    return mUnit;
}

void KTAVAuxiliaryUnitSlot::SetUnit(KTAVUnitPtr unit)
{
    KTAVUnitPtr previous;
    {
        std::lock_guard<std::mutex> lock(mUnitMutex);
        previous = std::exchange(mUnit, std::move(unit));
    }
    // A unit whose last reference was the slot's goes outside the lock.
}
