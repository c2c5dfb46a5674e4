#pragma once

#include "engine/core/KTAVUnitPtr.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <mutex>

// A place in which a unit keeps a subordinate unit that it makes on demand
// (a source's scaler, converter or decoder). The recursive mutex serialises
// whole changes of the slot (creating, releasing) and is held while the new
// unit is made; the unit itself can be read at any time, from any thread,
// without waiting for such a change.
class KTAVAuxiliaryUnitSlot {
public:
    KTAVAuxiliaryUnitSlot() = default;
    KTAVAuxiliaryUnitSlot(const KTAVAuxiliaryUnitSlot&) = delete;
    KTAVAuxiliaryUnitSlot& operator=(const KTAVAuxiliaryUnitSlot&) = delete;

    // Empty when the slot is free.
    KTAVUnitPtr GetUnit() const;
    void SetUnit(KTAVUnitPtr unit);
    bool IsEmpty() const { return GetUnit() == nullptr; }

    // Held across a change of the slot.
    CNoxThreadMutex& GetMutex() const { return mMutex; }

private:
    KTAVUnitPtr mUnit;
    mutable CNoxThreadMutex mMutex{true};
    // Guards only the reference, for a moment at a time.
    mutable std::mutex mUnitMutex;
};
