#pragma once

#include <cstdint>

#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/SafeNew.h"

// On a failed construction writes "Error <code> (<name>) evaluating <call> at
// line <line>." to the logger at level 4; returns the code.
int32_t NoxCheckSafeNew(const CCountedPtr<CRelayLogger>& logger, int32_t code, const char* call, int line,
                        const char* origin);

// SafeNew(out, args...) with the failure written as the call stands at the
// site, for example "Error -2147467261 (Invalid pointer) evaluating
// SafeNew(store) at line 223."; the caller goes on with a null pointer.
#define NOX_SAFE_NEW_CHECKED(logger, out, ...)                                                             \
    NoxCheckSafeNew((logger), SafeNew((out)__VA_OPT__(, ) __VA_ARGS__), "SafeNew(" #__VA_ARGS__ ")", __LINE__, \
                    __PRETTY_FUNCTION__)
