#pragma once

#include <string>

// A colour space known by its name. Pixels drawn here are not converted
// between spaces: the name only travels with the bitmap context.
struct CGColorSpace {
    std::string name;
    int references = 1;
};
using CGColorSpaceRef = CGColorSpace*;

inline constexpr const char* kCGColorSpaceITUR_709 = "kCGColorSpaceITUR_709";
inline constexpr const char* kCGColorSpaceSRGB = "kCGColorSpaceSRGB";

// Null for a name this layer does not know.
CGColorSpaceRef CGColorSpaceCreateWithName(const char* name);
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceRetain(CGColorSpaceRef space);
void CGColorSpaceRelease(CGColorSpaceRef space);
