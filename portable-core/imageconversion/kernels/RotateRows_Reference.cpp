// The reference of the rotate unit's block, chunk and copy members: plain
// loops over what each member covers.
#include <cstring>

#include "portable-core/imageconversion/kernels/RotateRows.h"

namespace {

// The block members cover whole blocks; the level leaves nothing over.
template <int Block, int Size>
void TransposeBlocks(const QVRotateJob& job)
{
    for (int32_t r0 = 0; r0 + Block <= job.mHeight; r0 += Block)
        for (int32_t c0 = 0; c0 + Block <= job.mWidth; c0 += Block)
            for (int r = r0; r < r0 + Block; ++r)
                for (int c = c0; c < c0 + Block; ++c)
                    std::memcpy(job.mDest + int64_t{r} * job.mDestPitch + int64_t{c} * Size,
                                job.mSource + int64_t{c} * job.mSourcePitch + int64_t{r} * Size, Size);
}

// Chunks of Bytes taken from the source row's end, each rearranged by the
// mask, stored from the destination row's start.
template <int Bytes>
void MirrorChunks(const QVRotateJob& job)
{
    const int64_t rowBytes = int64_t{job.mWidth} * job.mElementSize;
    for (int32_t r = 0; r < job.mHeight; ++r) {
        uint8_t* out = job.mDest + int64_t{r} * job.mDestPitch;
        const uint8_t* in = job.mSource + int64_t{r} * job.mSourcePitch;
        for (int64_t x = 0; x + Bytes <= rowBytes; x += Bytes) {
            const uint8_t* chunk = in + rowBytes - x - Bytes;
            for (int i = 0; i < Bytes; ++i)
                out[x + i] = chunk[job.mMasks[0][i]];
        }
    }
}

// 32-byte chunks: the upper half's bytes shuffled by mask 0 become the
// lower output half and the lower half's by mask 1 the upper one.
template <>
void MirrorChunks<32>(const QVRotateJob& job)
{
    const int64_t rowBytes = int64_t{job.mWidth} * job.mElementSize;
    for (int32_t r = 0; r < job.mHeight; ++r) {
        uint8_t* out = job.mDest + int64_t{r} * job.mDestPitch;
        const uint8_t* in = job.mSource + int64_t{r} * job.mSourcePitch;
        for (int64_t x = 0; x + 32 <= rowBytes; x += 32) {
            const uint8_t* chunk = in + rowBytes - x - 32;
            for (int i = 0; i < 16; ++i) {
                out[x + i] = chunk[16 + job.mMasks[0][i]];
                out[x + 16 + i] = chunk[job.mMasks[0][i]];
            }
        }
    }
}

template <int Unit>
void CopyUnits(const QVRotateJob& job)
{
    const int64_t rowBytes = int64_t{job.mWidth} * job.mElementSize;
    for (int32_t r = 0; r < job.mHeight; ++r) {
        uint8_t* out = job.mDest + int64_t{r} * job.mDestPitch;
        const uint8_t* in = job.mSource + int64_t{r} * job.mSourcePitch;
        for (int64_t x = 0; x < rowBytes; x += Unit)
            std::memcpy(out + x, in + x, Unit);
    }
}

QV_ROTATE_COPY_UNITS(CopyUnits);

}  // namespace

const RotateRowSet kRotateRowsReference = {
    "Reference",
    {&TransposeBlocks<8, 1>, &TransposeBlocks<8, 2>, &TransposeBlocks<4, 4>},
    {&MirrorChunks<8>, &MirrorChunks<16>, &MirrorChunks<32>},
    {CopyUnits8, CopyUnits16, CopyUnits32, CopyUnits64, CopyUnits128, CopyUnits256},
};
