#pragma once

// Strings of the Core Foundation stand-in: UTF-16 text, made from and
// converted to the encodings below.

#include "platform/corefoundation/CFBase.h"

using CFStringEncoding = uint32_t;

inline constexpr CFStringEncoding kCFStringEncodingMacRoman = 0;
inline constexpr CFStringEncoding kCFStringEncodingISOLatin1 = 0x0201;
inline constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
inline constexpr CFStringEncoding kCFStringEncodingUnicode = 0x0100;
inline constexpr CFStringEncoding kCFStringEncodingUTF16 = 0x0100;
inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
inline constexpr CFStringEncoding kCFStringEncodingInvalidId = 0xFFFFFFFFu;

CFTypeID CFStringGetTypeID();

// Null when the text is not valid in the encoding (or the encoding is not
// one of the above) or the pointer is null.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef allocator, const UniChar* characters, CFIndex count);
CFStringRef CFStringCreateCopy(CFAllocatorRef allocator, CFStringRef string);

// Length in UTF-16 units; 0 for null.
CFIndex CFStringGetLength(CFStringRef string);
UniChar CFStringGetCharacterAtIndex(CFStringRef string, CFIndex index);

// Converts the characters of range, in order, into buffer (at most
// maxBufferLength bytes; a null buffer only counts). Stops before the first
// character that does not fit, or that the encoding cannot hold when
// lossByte is 0 (otherwise that character becomes lossByte). A surrogate pair
// is one character of two units. Answers the units converted; *usedBufferLength
// receives the bytes produced.
CFIndex CFStringGetBytes(CFStringRef string, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufferLength,
                         CFIndex* usedBufferLength);

// The whole string, zero-terminated, into buffer; false (and nothing
// promised about buffer) when it does not fit or cannot be converted.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);

// The encoding of the system's C strings: UTF-8 here.
CFStringEncoding CFStringGetSystemEncoding();

// Where a string's bytes in the encoding can be handed out without a copy;
// this stand-in never can, so callers always convert (null).
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);

inline constexpr CFOptionFlags kCFCompareCaseInsensitive = 1;
inline constexpr CFIndex kCFNotFound = -1;

// The first occurrence of toFind in string, in UTF-16 units; {kCFNotFound, 0}
// when there is none or either is null or toFind is empty. Case-insensitive
// search folds the letters A to Z.
CFRange CFStringFind(CFStringRef string, CFStringRef toFind, CFOptionFlags compareOptions);

using CFComparisonResult = CFIndex;
inline constexpr CFComparisonResult kCFCompareLessThan = -1;
inline constexpr CFComparisonResult kCFCompareEqualTo = 0;
inline constexpr CFComparisonResult kCFCompareGreaterThan = 1;

// Orders two strings by their UTF-16 units (A to Z folded when asked); a null
// string orders before every other.
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags compareOptions);

// An immortal string, one per distinct text, for CFSTR.
CFStringRef CFStringMakeConstantString(const char* text);

#define CFSTR(text) CFStringMakeConstantString("" text "")
