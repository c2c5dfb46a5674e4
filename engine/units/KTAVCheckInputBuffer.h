#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVResult.h"
#include "engine/units/KTAVUnit.h"

// Whether a unit may take a buffer on an input pin now: initialized, running
// and given a buffer. Success, or the first check that fails.
inline KTAVResult KTAVCheckInputBuffer(const KTAVUnit& unit, const KTAVMediaBufferPtr& buffer)
{
    if (!unit.IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (unit.GetUnitState() != KTAVUnitStateRunning)
        return KTAVResult::ErrInvalidState;
    if (!buffer)
        return KTAVResult::ErrNullPointer;
    return KTAVResult::Ok;
}
