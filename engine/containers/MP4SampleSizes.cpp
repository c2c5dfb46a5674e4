/*
 * Holds sample sizes in one of three forms: a plain list, one constant size with a count, or a
 * view of big-endian entries in a shared block. A nonzero mConstantSize or a non-null mStored
 * marks the form, so each change must leave at most one of them set. Trimming keeps the form, and
 * Expand turns either compact form into the list when an append requires it.
 */
#include "engine/containers/MP4SampleSizes.h"

#include <algorithm>

MP4SampleSizes MP4SampleSizes::Constant(uint64_t count, uint32_t size) {
    MP4SampleSizes sizes;
    if (size != 0 && count != 0) {
        sizes.mConstantSize = size;
        sizes.mConstantCount = count;
    }
    return sizes;
}

MP4SampleSizes MP4SampleSizes::Stored(std::shared_ptr<const uint8_t> owner, const uint8_t* entries, size_t count) {
    MP4SampleSizes sizes;
    if (owner && entries != nullptr && count != 0) {
        sizes.mStoredOwner = std::move(owner);
        sizes.mStored = entries;
        sizes.mStoredCount = count;
    }
    return sizes;
}

// Three samples of 100 become a count of 4 on another 100, but four list entries on a 50. An empty
// table starts as a list and stays one, even for equal sizes.
void MP4SampleSizes::push_back(uint32_t size) {
    if (IsConstant() && size == mConstantSize) {
        ++mConstantCount;
        return;
    }
    Expand();
    mSizes.push_back(size);
}

// The table must not be empty.
void MP4SampleSizes::pop_back() {
    if (IsStored()) {
        if (--mStoredCount == 0) clear();
    } else if (!IsConstant()) {
        mSizes.pop_back();
    } else if (--mConstantCount == 0) {
        // Back to the list form; a size left behind would still mark the empty table as constant.
        mConstantSize = 0;
    }
}

void MP4SampleSizes::clear() {
    mSizes.clear();
    mConstantSize = 0;
    mConstantCount = 0;
    mStoredOwner.reset();
    mStored = nullptr;
    mStoredCount = 0;
}

void MP4SampleSizes::DropFront(size_t count) {
    if (IsStored()) {
        if (count >= mStoredCount) {
            clear();
        } else {
            // Only the view moves: dropping 2 sizes advances it by 8 bytes, and the shared block
            // stays as it is.
            mStored += 4 * count;
            mStoredCount -= count;
        }
    } else if (!IsConstant()) {
        mSizes.erase(mSizes.begin(), mSizes.begin() + static_cast<std::ptrdiff_t>(std::min(count, mSizes.size())));
    } else if (count >= mConstantCount) {
        clear();
    } else {
        mConstantCount -= count;
    }
}

uint64_t MP4SampleSizes::Sum(size_t first, size_t count) const {
    const size_t n = size();
    if (first >= n) return 0;
    // Subtracting first avoids a sum that could wrap: of 10 sizes, 5 from index 8 on become 2.
    count = std::min(count, n - first);
    // Widened before multiplying, since 100000 samples of 100000 bytes exceed 32 bits.
    if (IsConstant()) return uint64_t{mConstantSize} * count;
    uint64_t sum = 0;
    for (size_t i = first; i < first + count; ++i) sum += (*this)[i];
    return sum;
}

bool MP4SampleSizes::operator==(const MP4SampleSizes& other) const {
    if (size() != other.size()) return false;
    // A shortcut only; tables of different forms are equal when their sizes are, such as three
    // times 100 and a list of three 100s.
    if (IsConstant() && other.IsConstant()) return mConstantSize == other.mConstantSize;
    for (size_t i = 0; i < size(); ++i) {
        if ((*this)[i] != other[i]) return false;
    }
    return true;
}

void MP4SampleSizes::Expand() {
    if (IsStored()) {
        // Collected in a local list because clear() lets go of the block StoredAt reads from.
        std::deque<uint32_t> sizes;
        for (size_t i = 0; i < mStoredCount; ++i) sizes.push_back(StoredAt(i));
        clear();
        mSizes = std::move(sizes);
        return;
    }
    if (!IsConstant()) return;
    // From here on each sample costs an entry of its own.
    mSizes.assign(static_cast<size_t>(mConstantCount), mConstantSize);
    mConstantSize = 0;
    mConstantCount = 0;
}
