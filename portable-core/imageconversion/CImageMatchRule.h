#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageRect.h"

// How one value a (of the object asked) is compared with b (of the one it is
// compared with).
enum MatchRule : int32_t {
    kMatchAlways = 0,
    kMatchNever = 1,
    kMatchExact = 2,
    kMatchContains = 4,
    kMatchIntersects = 5,
    kMatchContainedIn = 6,
    kMatchFirstUnset = 7,
    kMatchFirstUnsetOrContains = 8,
    kMatchFirstUnsetOrIntersects = 9,
    kMatchFirstUnsetOrContainedIn = 10,
};

// The rules for the pixel format (also the pixel aspect ratio), the picture
// size and the plane sizes, in that order.
struct CImageMatchRule {
    int32_t mRules[3] = {kMatchExact, kMatchExact, kMatchExact};

    CImageMatchRule() = default;
    CImageMatchRule(int32_t format, int32_t size, int32_t planes) : mRules{format, size, planes} {}
};

// Always and never first; then equal values match; exact wants equality; an
// unspecified b matches; the containment rules reduce to those for plain
// values, and the "first unset" rules also accept an unspecified a. Code 3,
// negative codes and codes above 10 match only equal values or an
// unspecified b.
bool EvaluateMatchRule(int32_t rule, int64_t a, int64_t b, int64_t unspecified);
// Bit sets: 0 is unspecified; contains is b & a == b, intersects shares a
// bit, contained-in is a & b == a.
bool EvaluateMatchRuleBits(int32_t rule, uint32_t a, uint32_t b);
bool EvaluateMatchRuleReal(int32_t rule, double a, double b, double unspecified);
// Rectangles: an empty one is unspecified; contains has b inside a (edges
// inclusive), intersects a positive width or height in common.
bool EvaluateMatchRuleRect(int32_t rule, const CImageRect& a, const CImageRect& b);
