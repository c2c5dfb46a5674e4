#pragma once

// UUIDs of the Core Foundation stand-in, as the plug-in calls name their
// types and interfaces.

#include "platform/corefoundation/CFBase.h"

#include <cstdint>

struct CFUUIDBytes {
    uint8_t byte[16];
};

class CFUUIDObject;
using CFUUIDRef = const CFUUIDObject*;

CFTypeID CFUUIDGetTypeID();
// One immortal object per distinct value.
CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef allocator, uint8_t byte0, uint8_t byte1, uint8_t byte2,
                                         uint8_t byte3, uint8_t byte4, uint8_t byte5, uint8_t byte6, uint8_t byte7,
                                         uint8_t byte8, uint8_t byte9, uint8_t byte10, uint8_t byte11, uint8_t byte12,
                                         uint8_t byte13, uint8_t byte14, uint8_t byte15);
CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);
// The immortal object of that value.
CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef allocator, CFUUIDBytes bytes);
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in upper case; the caller owns it.
CFStringRef CFUUIDCreateString(CFAllocatorRef allocator, CFUUIDRef uuid);
// Byte-wise equality.
bool CFUUIDBytesEqual(const CFUUIDBytes& a, const CFUUIDBytes& b);
