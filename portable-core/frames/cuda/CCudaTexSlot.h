#pragma once

#include "portable-core/text/CLogText.h"

// One of the kernel module's three texture references "GlobalTex0" to
// "GlobalTex2", held for one conversion. The reservations are process-wide:
// at most three texture conversions run at once, a fourth waits (polling
// every millisecond) until one ends.
class CCudaTexSlot {
public:
    static constexpr int kSlotCount = 3;

    // Blocks until a slot is free and takes it.
    CCudaTexSlot();
    ~CCudaTexSlot();
    CCudaTexSlot(const CCudaTexSlot&) = delete;
    CCudaTexSlot& operator=(const CCudaTexSlot&) = delete;

    // "GlobalTex" and the slot number.
    const CLogText& GetName() const { return mName; }
    int GetSlot() const { return mSlot; }

private:
    CLogText mName;
    int mSlot = -1;
};
