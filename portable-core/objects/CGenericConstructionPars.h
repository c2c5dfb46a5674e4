#pragma once

#include <cstdint>

// Carries one construction between a caller and a constructor function.
struct CGenericConstructionPars {
    // When not null the object is built here and the caller owns the memory;
    // when null the constructor function allocates.
    void* placement = nullptr;
    // The constructed object; null until the construction succeeded.
    void* result = nullptr;
    // Bit 0 set: allocate with the throwing allocation and pass an exception
    // on after its code is recorded. Clear: nothing leaves the constructor.
    uint8_t throwOnError = 0;
    // 0 for success, else the failure's result code.
    uint32_t resultCode = 0;

    bool ThrowsOnError() const { return (throwOnError & 1) != 0; }
};
