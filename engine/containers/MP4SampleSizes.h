#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <utility>

// The sample sizes of a track: one size per sample, or, for a table that
// gives every sample the same size, that size and the sample count alone, so
// that a file claiming a billion samples costs no more memory than one that
// claims ten; or the sizes where a 'moov' copy stores them, so that reading a
// file does not hold its sizes twice. Read like a deque of sizes.
class MP4SampleSizes {
public:
    MP4SampleSizes() = default;
    // A table read entry by entry (implicit: it stands where a deque did).
    MP4SampleSizes(std::deque<uint32_t> sizes) : mSizes(std::move(sizes)) {}
    MP4SampleSizes(std::initializer_list<uint32_t> sizes) : mSizes(sizes) {}

    // count samples of size bytes; empty when size is 0.
    static MP4SampleSizes Constant(uint64_t count, uint32_t size);
    // count sizes stored as big-endian 32-bit values from entries on, inside
    // a block that owner keeps alive; they are read there, and copied only
    // when a size is appended.
    static MP4SampleSizes Stored(std::shared_ptr<const uint8_t> owner, const uint8_t* entries, size_t count);

    bool IsConstant() const { return mConstantSize != 0; }
    bool IsStored() const { return mStored != nullptr; }
    size_t size() const {
        return IsConstant() ? static_cast<size_t>(mConstantCount) : IsStored() ? mStoredCount : mSizes.size();
    }
    bool empty() const { return size() == 0; }
    uint32_t operator[](size_t index) const {
        return IsConstant() ? mConstantSize : IsStored() ? StoredAt(index) : mSizes[index];
    }
    uint32_t front() const { return (*this)[0]; }
    uint32_t back() const { return (*this)[size() - 1]; }

    // A size of another value turns a constant table into one entry per sample.
    void push_back(uint32_t size);
    void pop_back();
    void clear();
    // Drops the first count sizes (all of them when there are fewer).
    void DropFront(size_t count);
    // The bytes of count samples from first on (cut at the last sample).
    uint64_t Sum(size_t first, size_t count) const;

    bool operator==(const MP4SampleSizes& other) const;
    bool operator==(const std::deque<uint32_t>& other) const { return *this == MP4SampleSizes(other); }

private:
    void Expand();
    uint32_t StoredAt(size_t index) const {
        const uint8_t* p = mStored + 4 * index;
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    }

    std::deque<uint32_t> mSizes;
    uint32_t mConstantSize = 0;
    uint64_t mConstantCount = 0;
    std::shared_ptr<const uint8_t> mStoredOwner;
    const uint8_t* mStored = nullptr;
    size_t mStoredCount = 0;
};
