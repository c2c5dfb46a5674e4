/*
 * Dispatches rotate jobs to row routines. Each dispatcher turns the element size into a shift,
 * weighs it with the job's alignment level and calls either a plain element loop kept here or a
 * member of the set that SelectRotateRows picks for the CPU. The wider members handle no
 * leftovers, so they depend on the level GetRotateLevel derives from the destination address,
 * width and height.
 */
#include "portable-core/imageconversion/kernels/RotateRows.h"

#include <algorithm>
#include <cstring>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/QVKernelLevel.h"

namespace {

// Copying by memcpy spares both pointers from being aligned to T, and signed 64-bit row offsets
// allow negative pitches.
template <typename T>
void TransposeElements(const QVRotateJob& job)
{
    for (int32_t r = 0; r < job.mHeight; ++r) {
        uint8_t* out = job.mDest + int64_t{r} * job.mDestPitch;
        for (int32_t c = 0; c < job.mWidth; ++c)
            std::memcpy(out + int64_t{c} * sizeof(T), job.mSource + int64_t{c} * job.mSourcePitch + int64_t{r} * sizeof(T),
                        sizeof(T));
    }
}

template <typename T>
void MirrorElements(const QVRotateJob& job)
{
    for (int32_t r = 0; r < job.mHeight; ++r) {
        uint8_t* out = job.mDest + int64_t{r} * job.mDestPitch;
        const uint8_t* in = job.mSource + int64_t{r} * job.mSourcePitch;
        for (int32_t c = 0; c < job.mWidth; ++c)
            std::memcpy(out + int64_t{c} * sizeof(T), in + int64_t{job.mWidth - 1 - c} * sizeof(T), sizeof(T));
    }
}

int ElementShift(int32_t elementSize)
{
    switch (elementSize) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}

}  // namespace

// Counts the address's trailing zero bits, at most 5, then lowers the level until 2^level divides
// width and height, both in elements. An address ending in 0x10 gives 4, and a width of 24 brings
// that to 3. A height of 0 sets no limit.
int32_t GetRotateLevel(const uint8_t* dest, int32_t width, int32_t height)
{
    const auto address = reinterpret_cast<uintptr_t>(dest);
    int32_t level = 0;
    while (level < 5 && (address & (uintptr_t{1} << level)) == 0)
        ++level;
    while (level > 0 && ((width & ((1 << level) - 1)) != 0 || (height & ((1 << level) - 1)) != 0))
        --level;
    return level;
}

const RotateRowSet& SelectRotateRows(uint32_t featureFlags)
{
    // Indexed by kernel level, so the order must follow the levels.
    static const RotateRowSet* const byLevel[] = {&kRotateRowsReference, &kRotateRowsSSE2, &kRotateRowsSSSE3,
                                                  &kRotateRowsAVX2};
    return *byLevel[GetKernelLevel(featureFlags)];
}

void TransposeElements8(const QVRotateJob& job) { TransposeElements<uint8_t>(job); }
void TransposeElements16(const QVRotateJob& job) { TransposeElements<uint16_t>(job); }
void TransposeElements32(const QVRotateJob& job) { TransposeElements<uint32_t>(job); }
void MirrorElements8(const QVRotateJob& job) { MirrorElements<uint8_t>(job); }
void MirrorElements16(const QVRotateJob& job) { MirrorElements<uint16_t>(job); }
void MirrorElements32(const QVRotateJob& job) { MirrorElements<uint32_t>(job); }

void TransposeRows(const QVRotateJob& job)
{
    const int shift = ElementShift(job.mElementSize);
    if (shift < 0) {
        job.mContext->mStatus = kQVStatusFailed;
        return;
    }
    static constexpr RotateRow kElements[3] = {&TransposeElements8, &TransposeElements16, &TransposeElements32};
    // Dwords move in 4x4 blocks and need level 2; smaller elements move in 8x8 blocks and need
    // level 3.
    const bool blocks = job.mLevel >= (shift == 2 ? 2 : 3);
    (blocks ? SelectRotateRows(NoxCpuInfo.featureFlags).transposeBlocks[shift] : kElements[shift])(job);
}

void MirrorRows(const QVRotateJob& job)
{
    const int c = ElementShift(job.mElementSize);
    if (c < 0) {
        job.mContext->mStatus = kQVStatusFailed;
        return;
    }
    if (job.mContext->mFlags & kQVContextFlagSSSE3) {
        // Caps the chunk at 2^4 = 16 bytes, so the index below is 0 or 1. Words at level 3 give c
        // = 1, b = 3 and a mask of 14, 15, 12, 13 down to 0, 1.
        const int b = std::min(job.mLevel, 4 - c);
        if (b + c >= 3) {
            // A reversal of 2^b elements that keeps each element's bytes in order.
            for (int i = 0; i < (1 << b); ++i)
                for (int j = 0; j < (1 << c); ++j)
                    job.mMasks[0][(i << c) + j] = static_cast<uint8_t>((((1 << b) - 1 - i) << c) + j);
            SelectRotateRows(NoxCpuInfo.featureFlags).mirrorChunks[b + c - 3](job);
            return;
        }
    }
    static constexpr RotateRow kElements[3] = {&MirrorElements8, &MirrorElements16, &MirrorElements32};
    kElements[c](job);
}

void CopyRows(const QVRotateJob& job)
{
    const int shift = ElementShift(job.mElementSize);
    if (shift < 0) {
        job.mContext->mStatus = kQVStatusFailed;
        return;
    }
    // The unit is 2^(shift + level) bytes, at most 32: dwords at level 3 have a width divisible by
    // 8, hence rows of whole 32-byte units.
    SelectRotateRows(NoxCpuInfo.featureFlags).copyUnits[std::min(shift + job.mLevel, 5)](job);
}
