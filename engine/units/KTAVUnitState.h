#pragma once

#include <cstdint>

// The life of a unit: Uninitialized until its Init, Paused once initialised,
// Running while its owner's state change has started it.
enum KTAVUnitState : int32_t {
    KTAVUnitStateUninitialized = 0,
    KTAVUnitStatePaused = 1,
    KTAVUnitStateRunning = 2,
};

// "Uninitialized", "Paused", "Running"; "???" for any other value.
const char* GetUnitStateName(int32_t state);
