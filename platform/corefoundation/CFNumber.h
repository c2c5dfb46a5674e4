#pragma once

// Numbers of the Core Foundation stand-in: one 64-bit integer or one double.

#include "platform/corefoundation/CFBase.h"

class CFNumberObject;
using CFNumberRef = const CFNumberObject*;

enum CFNumberType : CFIndex {
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat64Type = 6,
    kCFNumberDoubleType = 13,
};

CFTypeID CFNumberGetTypeID();
// Null for a null value pointer or an unknown type.
CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType type, const void* value);
// Stores the number as the type asks; false when it had to be converted
// with loss (the stored value is then the converted one).
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value);

// Booleans: the two immortal objects kCFBooleanTrue and kCFBooleanFalse.
class CFBooleanObject;
using CFBooleanRef = const CFBooleanObject*;

CFTypeID CFBooleanGetTypeID();
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
// False for null.
Boolean CFBooleanGetValue(CFBooleanRef boolean);
