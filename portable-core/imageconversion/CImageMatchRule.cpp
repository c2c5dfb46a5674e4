/*
 * Decides whether a value a satisfies a rule against a value b, for plain numbers, bit sets and
 * rectangles. Each entry point first asks EvaluateCommon and stops on 0 or 1. On -1 it works out
 * its own containment answers and lets EvaluateRest pick the one the rule names.
 */
#include "portable-core/imageconversion/CImageMatchRule.h"

#include <algorithm>

namespace {

// The part every kind shares: 1 match, 0 no match, -1 decided by the kind.
int EvaluateCommon(int32_t rule, bool equal, bool bUnspecified)
{
    // The order matters: never refuses even equal values, and exact is settled before the
    // wildcard, so an unspecified b does not satisfy it.
    if (rule == kMatchAlways)
        return 1;
    if (rule == kMatchNever)
        return 0;
    if (equal)
        return 1;
    if (rule == kMatchExact)
        return 0;
    if (bUnspecified)
        return 1;
    return -1;
}

// The rules after the common part, given whether a is unspecified and what
// the containment tests of the kind answer.
bool EvaluateRest(int32_t rule, bool aUnspecified, bool contains, bool intersects, bool containedIn)
{
    switch (rule) {
    case kMatchContains:
        return contains;
    case kMatchIntersects:
        return intersects;
    case kMatchContainedIn:
        return containedIn;
    case kMatchFirstUnset:
        return aUnspecified;
    case kMatchFirstUnsetOrContains:
        return aUnspecified || contains;
    case kMatchFirstUnsetOrIntersects:
        return aUnspecified || intersects;
    case kMatchFirstUnsetOrContainedIn:
        return aUnspecified || containedIn;
    default:
        return false;
    }
}

}  // namespace

bool EvaluateMatchRule(int32_t rule, int64_t a, int64_t b, int64_t unspecified)
{
    const int common = EvaluateCommon(rule, a == b, b == unspecified);
    if (common >= 0)
        return common == 1;
    // Plain values have no containment, so codes 4 to 6 fail here and codes 8 to 10 act like code
    // 7.
    return EvaluateRest(rule, a == unspecified, false, false, false);
}

bool EvaluateMatchRuleBits(int32_t rule, uint32_t a, uint32_t b)
{
    const int common = EvaluateCommon(rule, a == b, b == 0);
    if (common >= 0)
        return common == 1;
    // With a = 6 and b = 2, contains and intersects hold, but contained-in does not, as 6 & 2 is
    // 2.
    return EvaluateRest(rule, a == 0, (b & a) == b, (a & b) != 0, (a & b) == a);
}

bool EvaluateMatchRuleReal(int32_t rule, double a, double b, double unspecified)
{
    const int common = EvaluateCommon(rule, a == b, b == unspecified);
    if (common >= 0)
        return common == 1;
    return EvaluateRest(rule, a == unspecified, false, false, false);
}

bool EvaluateMatchRuleRect(int32_t rule, const CImageRect& a, const CImageRect& b)
{
    const int common = EvaluateCommon(rule, a == b, b.IsEmpty());
    if (common >= 0)
        return common == 1;
    // A 1920 x 1088 rectangle contains a 1920 x 1080 one at the same origin.
    const bool contains = b.mLeft >= a.mLeft && b.mTop >= a.mTop && b.mRight <= a.mRight && b.mBottom <= a.mBottom;
    const bool containedIn =
        a.mLeft >= b.mLeft && a.mTop >= b.mTop && a.mRight <= b.mRight && a.mBottom <= b.mBottom;
    const double width = std::min(a.mRight, b.mRight) - std::max(a.mLeft, b.mLeft);
    const double height = std::min(a.mBottom, b.mBottom) - std::max(a.mTop, b.mTop);
    return EvaluateRest(rule, a.IsEmpty(), contains, width > 0 || height > 0, containedIn);
}
