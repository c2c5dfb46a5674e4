#pragma once

#include "engine/core/KTAVDuration.h"

#include <compare>
#include <cstdint>
#include <string>

// A point in time in whole microseconds (signed 64-bit): engine time (Now) or
// a media position. -1 means no time (Invalid).
class KTAVTimestamp {
public:
    constexpr KTAVTimestamp() = default;
    constexpr explicit KTAVTimestamp(int64_t microseconds)
        : mMicroseconds(microseconds)
    {
    }
    // A duration counted from time 0.
    constexpr explicit KTAVTimestamp(KTAVDuration sinceZero)
        : mMicroseconds(sinceZero.GetMicroseconds())
    {
    }

    constexpr int64_t GetMicroseconds() const { return mMicroseconds; }

    static constexpr KTAVTimestamp Invalid() { return KTAVTimestamp(-1); }

    // Engine time: the monotonic clock in microseconds since the engine's
    // time origin, which is read before main, so it starts near zero.
    static KTAVTimestamp Now();
    // The monotonic clock in whole microseconds (truncated).
    static int64_t MonotonicMicroseconds();

    constexpr KTAVTimestamp operator+(KTAVDuration duration) const
    {
        return KTAVTimestamp(mMicroseconds + duration.GetMicroseconds());
    }
    constexpr KTAVTimestamp operator-(KTAVDuration duration) const
    {
        return KTAVTimestamp(mMicroseconds - duration.GetMicroseconds());
    }
    constexpr KTAVDuration operator-(KTAVTimestamp other) const
    {
        return KTAVDuration(mMicroseconds - other.mMicroseconds);
    }
    constexpr KTAVTimestamp& operator+=(KTAVDuration duration)
    {
        mMicroseconds += duration.GetMicroseconds();
        return *this;
    }
    constexpr KTAVTimestamp& operator-=(KTAVDuration duration)
    {
        mMicroseconds -= duration.GetMicroseconds();
        return *this;
    }

    constexpr auto operator<=>(const KTAVTimestamp&) const = default;

    // "HH:MM:SS.mmm" with a leading "-" for negative values; hours wrap at 24.
    std::string ToString() const;
    // The same without the milliseconds.
    std::string ToShortString() const;

private:
    int64_t mMicroseconds = 0;
};
