#pragma once

#include <cstdint>
#include <utility>

#include "portable-core/time/MediaTime.h"

class CLogText;
struct MediaTimeBase;

// A stretch of time [begin..end]. Valid when both wholes are non-negative and
// begin <= end; operations mark a failed result as begin = end = (-1, 0).
struct MediaTimeInterval {
    MediaTime begin;
    MediaTime end;

    constexpr MediaTimeInterval() = default;
    constexpr MediaTimeInterval(const MediaTime& b, const MediaTime& e) : begin(b), end(e) {}

    static constexpr MediaTimeInterval Invalid() {
        return MediaTimeInterval(MediaTime::Invalid(), MediaTime::Invalid());
    }
    // Begin and end converted from tick counts.
    static MediaTimeInterval FromTicks(int64_t beginTicks, int64_t endTicks, const MediaTimeBase& base);
    // Begin converted, end = begin + duration / unit (end = begin when begin is absent).
    static MediaTimeInterval FromTicksAndDuration(int64_t beginTicks, int64_t durationTicks,
                                                  const MediaTimeBase& base);

    bool IsValid() const { return begin.whole >= 0 && end.whole >= 0 && begin <= end; }
    MediaTime GetLength() const { return end - begin; }

    int64_t GetBeginTicks(const MediaTimeBase& base) const;
    int64_t GetEndTicks(const MediaTimeBase& base) const;
    int64_t GetDurationTicks(const MediaTimeBase& base) const;

    int64_t GetBeginWhole() const { return begin.whole; }
    int64_t GetEndWhole() const { return end.whole; }
    std::pair<int64_t, int64_t> GetWholes() const { return {begin.whole, end.whole}; }

    // The overlap of both; the invalid interval when either is invalid or
    // they do not overlap.
    void Intersect(const MediaTimeInterval& other);
    // The span of both; an invalid side is ignored.
    void Unite(const MediaTimeInterval& other);

    bool operator==(const MediaTimeInterval& other) const = default;

    // "1..3", a single time when begin equals end, or "InvalidInterval".
    void ToText(CLogText& text) const;
};
