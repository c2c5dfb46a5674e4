/*
 * Converts a CFString to a std::string through a fixed stack buffer, advancing by the characters
 * each pass consumed.
 */
#include "engine/buffers/KTAVStringFromCFString.h"

std::string KTAVStringFromCFString(CFStringRef string, CFStringEncoding encoding)
{
    std::string text;
    if (!string)
        return text;
    CFIndex remaining = CFStringGetLength(string);
    CFIndex start = 0;
    while (remaining > 0) {
        UInt8 buffer[512];
        CFIndex used = 0;
        const CFIndex converted = CFStringGetBytes(string, CFRangeMake(start, remaining), encoding, 0, false, buffer,
                                                   sizeof(buffer), &used);
        // The loss byte of 0 stops conversion at a character the encoding lacks; without this exit
        // the loop would never advance.
        if (converted == 0)
            return std::string();
        text.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(used));
        start += converted;
        remaining -= converted;
    }
    return text;
}
