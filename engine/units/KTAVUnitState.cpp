/*
 * Turns a unit's state number into a string literal, so callers never have to free the result.
 */
#include "engine/units/KTAVUnitState.h"

const char* GetUnitStateName(int32_t state)
{
    switch (static_cast<uint32_t>(state)) {
    case KTAVUnitStateUninitialized:
        return "Uninitialized";
    case KTAVUnitStatePaused:
        return "Paused";
    case KTAVUnitStateRunning:
        return "Running";
    default:
        return "???";
    }
}
