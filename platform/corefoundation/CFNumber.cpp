/*
 * Turns raw C values into number objects and back, with the type argument deciding how the pointer
 * is read or written. The caller owns the single retain of a created number.
 */
#include "platform/corefoundation/CFNumber.h"

#include "platform/corefoundation/CFNumberObject.h"

#include <cmath>
#include <cstdint>
#include <limits>

CFTypeID CFNumberGetTypeID()
{
    return 22;
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value)
{
    if (!value)
        return nullptr;
    switch (type) {
    case kCFNumberSInt32Type:
        // Widened explicitly: an int32_t would convert equally well to int64_t and double, leaving
        // the constructor call ambiguous.
        return new CFNumberObject(static_cast<int64_t>(*static_cast<const int32_t*>(value)));
    case kCFNumberSInt64Type:
        return new CFNumberObject(*static_cast<const int64_t*>(value));
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
        return new CFNumberObject(*static_cast<const double*>(value));
    }
    return nullptr;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value)
{
    if (!number || !value)
        return false;
    switch (type) {
    case kCFNumberSInt32Type: {
        const double d = number->GetDouble();
        const int64_t i = number->GetInteger();
        // Out-of-range integers are clamped: 3000000000 stores 2147483647 and returns false. A
        // double of 2.5 stores 2 and also returns false, while 2.0 returns true.
        const bool fits = i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max();
        *static_cast<int32_t*>(value) = static_cast<int32_t>(fits ? i : (i < 0 ? INT32_MIN : INT32_MAX));
        return fits && (!number->IsDouble() || std::trunc(d) == d);
    }
    case kCFNumberSInt64Type:
        *static_cast<int64_t*>(value) = number->GetInteger();
        // A fraction counts as loss: 7.9 stores 7 and returns false.
        return !number->IsDouble() || std::trunc(number->GetDouble()) == number->GetDouble();
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
        *static_cast<double*>(value) = number->GetDouble();
        return true;
    }
    return false;
}
