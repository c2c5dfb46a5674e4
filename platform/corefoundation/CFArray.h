#pragma once

// Arrays of the Core Foundation stand-in: counted objects in order, retained
// while in the array.

#include "platform/corefoundation/CFBase.h"

class CFArrayObject;
using CFArrayRef = const CFArrayObject*;
using CFMutableArrayRef = CFArrayObject*;

// The callback set is not modelled: every array retains its values.
struct CFArrayCallBacks {};
inline constexpr CFArrayCallBacks kCFTypeArrayCallBacks{};

CFTypeID CFArrayGetTypeID();
// The first count values of values (null entries are skipped).
CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count, const CFArrayCallBacks* callBacks);
CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks* callBacks);
// A null value is ignored.
void CFArrayAppendValue(CFMutableArrayRef array, const void* value);
// 0 for null.
CFIndex CFArrayGetCount(CFArrayRef array);
// The value, not retained; null outside the array.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);
