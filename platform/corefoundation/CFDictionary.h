#pragma once

// Dictionaries of the Core Foundation stand-in: keys and values are counted
// objects, retained while in the dictionary; keys compare with CFEqual.

#include "platform/corefoundation/CFBase.h"

class CFDictionaryObject;
using CFDictionaryRef = const CFDictionaryObject*;
using CFMutableDictionaryRef = CFDictionaryObject*;

// The callback sets are not modelled: every dictionary retains its keys and
// values as CF objects.
struct CFDictionaryKeyCallBacks {};
struct CFDictionaryValueCallBacks {};
inline constexpr CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks{};
inline constexpr CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks{};

CFTypeID CFDictionaryGetTypeID();
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks);
// Adds or replaces; null keys or values are ignored.
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value);
void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key);
// The value, not retained; null when the key is missing.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
