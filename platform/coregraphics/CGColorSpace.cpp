/*
 * Creates named colour spaces and counts their references; a new one starts at one, so each create
 * or retain needs a matching release.
 */
#include "platform/coregraphics/CGColorSpace.h"

#include <cstring>

CGColorSpaceRef CGColorSpaceCreateWithName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Compares the text, not the pointer, so a caller's own copy of a name also matches.
    if (std::strcmp(name, kCGColorSpaceITUR_709) != 0 && std::strcmp(name, kCGColorSpaceSRGB) != 0)
        return nullptr;
    return new CGColorSpace{name};
}

CGColorSpaceRef CGColorSpaceCreateDeviceRGB()
{
    return new CGColorSpace{"kCGColorSpaceDeviceRGB"};
}

CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space)
{
    if (space != nullptr)
        ++space->references;
    return space;
}

void CGColorSpaceRelease(CGColorSpaceRef space)
{
    if (space != nullptr && --space->references == 0)
        delete space;
}
