#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// A track's composition offsets (media units, one per sample) kept as the
// runs the 'ctts' stores them in: a run of a billion samples is one entry.
class MP4CompositionOffsets {
public:
    // count more samples with this offset.
    void Append(uint64_t count, int32_t offset);
    // The samples the runs cover.
    uint64_t size() const { return mEnd - mBase; }
    bool empty() const { return size() == 0; }
    // The offset of a sample below size().
    int32_t operator[](uint64_t index) const;
    void DropFront(uint64_t count);
    void clear();

private:
    struct Run {
        uint64_t first;  // counted from the first sample ever appended
        int32_t offset;
    };
    std::deque<Run> mRuns;
    uint64_t mBase = 0;  // samples dropped from the front
    uint64_t mEnd = 0;
};
