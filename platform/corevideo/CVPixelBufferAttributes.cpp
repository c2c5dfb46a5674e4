/*
 * Reads creation attributes from a dictionary that may be null and turns each malformed value into
 * a failure result. CVReadExtendedPixels builds on CVAttributeInteger, but looks for the key first
 * so that a missing key and a bad value stay apart.
 */
#include "platform/corevideo/CVPixelBufferAttributes.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVPixelBuffer.h"

int64_t CVAttributeInteger(CFDictionaryRef attributes, CFStringRef key)
{
    const void* value = attributes ? CFDictionaryGetValue(attributes, key) : nullptr;
    int64_t number = -1;
    // The type is checked before the cast, and number keeps its sign test last, so callers need
    // only test for a result below zero.
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID() ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number) || number < 0)
        return -1;
    return number;
}

bool CVReadExtendedPixels(CFDictionaryRef attributes, CVPixelBufferObject::Extended& extended)
{
    extended = {};
    const CFStringRef keys[] = {kCVPixelBufferExtendedPixelsLeftKey, kCVPixelBufferExtendedPixelsRightKey,
                                kCVPixelBufferExtendedPixelsTopKey, kCVPixelBufferExtendedPixelsBottomKey};
    size_t* slots[] = {&extended.left, &extended.right, &extended.top, &extended.bottom};
    for (int i = 0; i < 4; ++i) {
        if (!attributes || !CFDictionaryContainsKey(attributes, keys[i]))
            continue;
        const int64_t value = CVAttributeInteger(attributes, keys[i]);
        // Slots filled before the bad value keep their numbers: left 8 with top -1 returns false
        // with left still 8.
        if (value < 0)
            return false;
        *slots[i] = static_cast<size_t>(value);
    }
    return true;
}

bool CVAttributesAskForSurface(CFDictionaryRef attributes)
{
    return attributes && CFDictionaryContainsKey(attributes, kCVPixelBufferIOSurfacePropertiesKey);
}
