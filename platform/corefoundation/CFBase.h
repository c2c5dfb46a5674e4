#pragma once

// Base types and the counted-object calls of the Core Foundation stand-in.
// Every object is a CFObject with an atomic retain count: made with a count
// of 1, freed by the CFRelease that brings it to 0.

#include <cstdint>

using CFTypeRef = const void*;
using CFIndex = long;
using CFTypeID = unsigned long;
using CFOptionFlags = unsigned long;
using Boolean = unsigned char;
using UInt8 = uint8_t;
using UniChar = uint16_t;

// Allocators are not modelled: every object comes from the heap.
struct CFAllocatorObject;
using CFAllocatorRef = const CFAllocatorObject*;
inline constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
// Allocates nothing and frees nothing: memory handed to an object with it
// stays the caller's.
extern const CFAllocatorRef kCFAllocatorNull;

struct CFRange {
    CFIndex location;
    CFIndex length;
};

inline CFRange CFRangeMake(CFIndex location, CFIndex length)
{
    return CFRange{location, length};
}

class CFStringObject;
using CFStringRef = const CFStringObject*;
using CFMutableStringRef = CFStringObject*;

// Adds one reference and answers the object; null is answered as null.
CFTypeRef CFRetain(CFTypeRef object);
// Drops one reference, freeing the object at 0; null is ignored.
void CFRelease(CFTypeRef object);
// 0 for null.
CFIndex CFGetRetainCount(CFTypeRef object);
// 0 for null.
CFTypeID CFGetTypeID(CFTypeRef object);
// Same object, or equal content (strings, numbers); false when either is null.
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
// A new string describing the object (a string describes itself); null for null.
CFStringRef CFCopyDescription(CFTypeRef object);
