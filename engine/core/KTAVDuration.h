#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <string>

// A length of time in whole microseconds (signed 64-bit). No operation
// checks for overflow, except that scaling saturates at the 64-bit range.
class KTAVDuration {
public:
    constexpr KTAVDuration() = default;
    constexpr explicit KTAVDuration(int64_t microseconds)
        : mMicroseconds(microseconds)
    {
    }

    constexpr int64_t GetMicroseconds() const { return mMicroseconds; }

    static constexpr KTAVDuration OneMillisecond() { return KTAVDuration(1000); }
    static constexpr KTAVDuration OneSecond() { return KTAVDuration(1000000); }
    static constexpr KTAVDuration TenSeconds() { return KTAVDuration(10000000); }
    static constexpr KTAVDuration ThirtySeconds() { return KTAVDuration(30000000); }
    static constexpr KTAVDuration OneMinute() { return KTAVDuration(60000000); }
    static constexpr KTAVDuration TenMinutes() { return KTAVDuration(600000000); }
    static constexpr KTAVDuration OneHour() { return KTAVDuration(3600000000); }
    static constexpr KTAVDuration OneDay() { return KTAVDuration(86400000000); }
    // An unlimited duration: the largest signed 64-bit value.
    static constexpr KTAVDuration Infinite() { return KTAVDuration(std::numeric_limits<int64_t>::max()); }

    // Scaling goes through double and truncates toward zero.
    KTAVDuration operator*(double factor) const;
    KTAVDuration operator/(double divisor) const;
    KTAVDuration& operator*=(double factor);
    KTAVDuration& operator/=(double divisor);

    constexpr KTAVDuration operator+(KTAVDuration other) const { return KTAVDuration(mMicroseconds + other.mMicroseconds); }
    constexpr KTAVDuration operator-(KTAVDuration other) const { return KTAVDuration(mMicroseconds - other.mMicroseconds); }
    constexpr KTAVDuration operator-() const { return KTAVDuration(-mMicroseconds); }
    constexpr KTAVDuration& operator+=(KTAVDuration other)
    {
        mMicroseconds += other.mMicroseconds;
        return *this;
    }
    constexpr KTAVDuration& operator-=(KTAVDuration other)
    {
        mMicroseconds -= other.mMicroseconds;
        return *this;
    }

    constexpr auto operator<=>(const KTAVDuration&) const = default;

    // "HH:MM:SS.mmm", the text of time stamps (hours wrap at 24).
    std::string ToString() const;
    std::string ToShortString() const;

private:
    int64_t mMicroseconds = 0;
};

// A count of microseconds times a factor, through double, truncated toward
// zero; saturates at the 64-bit range, and NaN gives 0.
int64_t KTAVScaleDuration(int64_t microseconds, double factor);
