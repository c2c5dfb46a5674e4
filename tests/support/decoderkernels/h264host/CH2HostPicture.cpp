/*
 * Lays out the sample planes, motion maps and macroblock records once, then builds the frame,
 * top-field and bottom-field views as pointers and strides into that storage. The views own
 * nothing, so what is written through a field view is seen through the frame view as well. The
 * constructor fixes the pointers; Reset refills the contents in place, and the accessors and the
 * margin check rely on the same offsets.
 */
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Word rows before the frame view's border row, so that the field views'
// border rows (every second row from the first) stay inside the map.
constexpr int kWordRowsAbove = 2;
// Twice the word rows for the same height, since a vector covers a 4x4 block and a reference word
// an 8x8 block.
constexpr int kVectorRowsAbove = 4;

}  // namespace

// The stride is the width plus two border columns, rounded up to even: width 4 gives 6, width 5
// gives 8.
CH2HostPicture::CH2HostPicture(int widthInMbs, int frameHeightInMbs)
    : mWidthInMbs(widthInMbs), mFrameHeightInMbs(frameHeightInMbs), mMbStride((widthInMbs + 3) & ~1)
{
    if (widthInMbs < 1 || frameHeightInMbs < 1 || widthInMbs > 1024 || frameHeightInMbs > 2048)
        throw std::invalid_argument("a picture has 1 to 1024 macroblock columns and 1 to 2048 rows");
    const int margin[3] = {kLumaMargin, kChromaMargin, kChromaMargin};
    const int width[3] = {16 * widthInMbs, 8 * widthInMbs, 8 * widthInMbs};
    const int height[3] = {16 * frameHeightInMbs, 8 * frameHeightInMbs, 8 * frameHeightInMbs};
    size_t total = 0;
    size_t offset[3];
    for (int p = 0; p < 3; ++p) {
        mStride[p] = width[p] + 2 * margin[p];
        mRows[p] = height[p] + 2 * margin[p];
        offset[p] = total;
        // Rounding each size up to 64 keeps the next plane's start on a 64-byte boundary, given
        // the aligned base.
        total += (size_t(mStride[p]) * size_t(mRows[p]) + 63) & ~size_t(63);
    }
    // The 63 extra bytes leave room to move the base up to a 64-byte boundary.
    mSampleBytes = total + 63;
    mSampleStorage.reset(new uint8_t[mSampleBytes]);
    mSampleBase = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mSampleStorage.get()) + 63) & ~uintptr_t(63));
    // Sample (0, 0) lies one margin down and one margin in. For a luma plane one macroblock wide
    // the stride is 80, so it is 32 * 80 + 32 = 2592 bytes after the plane's start.
    for (int p = 0; p < 3; ++p)
        mPlane[p] = mSampleBase + offset[p] + size_t(margin[p]) * size_t(mStride[p]) + size_t(margin[p]);

    const size_t w = size_t(mMbStride);
    // Two word rows per macroblock row. The three extra macroblock rows are the one skipped ahead
    // of the frame view and a border row on each side of the picture.
    const size_t wordRows = 2 * size_t(frameHeightInMbs + 3);
    const size_t vectorRows = 4 * size_t(frameHeightInMbs + 3);
    // The maps start in their fresh state; only the samples need the reset.
    for (int list = 0; list < 2; ++list) {
        mRefWords[list].assign(wordRows * 2 * w, kH2RefWordOutside);
        mMvs[list].assign(vectorRows * 4 * w, H2PackedMv(0));
    }
    // One row more than the frame needs with a single border, so that each field's half can begin
    // with a border row of its own.
    mMbInfo.assign(size_t(frameHeightInMbs + 2) * w, H2MbInfo{});

    for (int view = 0; view < 3; ++view) {
        H2StructureView& v = mViews[view];
        const int field = view == 0 ? 0 : 1;
        const int bottom = view == 2 ? 1 : 0;
        for (int list = 0; list < 2; ++list) {
            // The frame view starts kWordRowsAbove word rows down; a field view
            // starts at row 0 (top) or 1 (bottom) and steps two rows.
            const size_t wordRow = view == 0 ? kWordRowsAbove : size_t(bottom);
            // Both kinds of view must meet at the same picture rows. Past a four-row border, the
            // frame view's vector row 0 is map row 4 + 4 = 8; the top field's is 0 + 2 * 4 = 8 and
            // the bottom field's 1 + 2 * 4 = 9.
            const size_t vectorRow = view == 0 ? kVectorRowsAbove : size_t(bottom);
            v.mRefWords[list] = mRefWords[list].data() + wordRow * 2 * w;
            v.mMvs[list] = mMvs[list].data() + vectorRow * 4 * w;
        }
        // The bottom field starts one frame line down, and the doubled strides then skip the other
        // field's lines.
        v.mPlaneY = mPlane[0] + bottom * mStride[0];
        v.mPlaneCb = mPlane[1] + bottom * mStride[1];
        v.mPlaneCr = mPlane[2] + bottom * mStride[2];
        v.mStrideY = mStride[0] << field;
        v.mStrideCb = mStride[1] << field;
        v.mStrideCr = mStride[2] << field;
        // Doubling the width in macroblocks makes one row step in a field view cover two map rows,
        // so RefWord and Mv need no case for fields.
        v.mMotionWidth = mMbStride << field;
        v.mColRowOffset = 0;
        v.mFieldView = field;
    }
    for (int view = 0; view < 3; ++view) {
        mRecords[view].mStructures = mViews;
        // The bottom field's records follow the top field's border row and macroblock rows. With 4
        // frame rows they start at row 4 / 2 + 1 = 3.
        const size_t rowsBefore = view == 2 ? size_t(frameHeightInMbs / 2 + 1) : 0;
        mRecords[view].mMbInfo = mMbInfo.data() + rowsBefore * w;
    }
    ResetSamples();
}

void CH2HostPicture::ResetSamples()
{
    const int width[3] = {16 * mWidthInMbs, 8 * mWidthInMbs, 8 * mWidthInMbs};
    const int height[3] = {16 * mFrameHeightInMbs, 8 * mFrameHeightInMbs, 8 * mFrameHeightInMbs};
    uint8_t* const end = mSampleStorage.get() + mSampleBytes;
    uint8_t* cursor = mSampleBase;
    // From the cursor to each row's first sample is margin (and the padding
    // between planes); the row itself is picture.
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < height[p]; ++y) {
            uint8_t* row = mPlane[p] + size_t(y) * size_t(mStride[p]);
            // Between two rows of a plane this covers the right margin of one and the left margin
            // of the next, 32 + 32 bytes for luma.
            std::memset(cursor, kMarginPoison, size_t(row - cursor));
            std::memset(row, 0, size_t(width[p]));
            cursor = row + width[p];
        }
    }
    std::memset(cursor, kMarginPoison, size_t(end - cursor));
}

// Refilling in place keeps the vectors' storage, so the pointers in mViews and mRecords stay
// valid. Anything that reallocates a map must set those pointers again.
void CH2HostPicture::Reset()
{
    ResetSamples();
    for (int list = 0; list < 2; ++list) {
        std::fill(mRefWords[list].begin(), mRefWords[list].end(), kH2RefWordOutside);
        std::fill(mMvs[list].begin(), mMvs[list].end(), H2PackedMv(0));
    }
    std::fill(mMbInfo.begin(), mMbInfo.end(), H2MbInfo{});
    for (H2Picture& record : mRecords)
        record.mMbCount = 0;
}

H2MbInfo& CH2HostPicture::MbInfo(int view, int mbX, int row)
{
    // The added ones step over the border, so row -1 and column -1 are valid and reach the border
    // entries.
    return mRecords[view].mMbInfo[size_t(row + 1) * size_t(mMbStride) + size_t(mbX + 1)];
}

H2RefWord CH2HostPicture::RefWord(int view, int list, int x8, int y8) const
{
    const H2StructureView& v = mViews[view];
    // The offset of 2 makes x8 or y8 = -2 the first border entry. The row is widened to a signed
    // type before the multiplication, as it may start out negative.
    return v.mRefWords[list][(ptrdiff_t(y8) + 2) * 2 * v.mMotionWidth + x8 + 2];
}

H2PackedMv CH2HostPicture::Mv(int view, int list, int x4, int y4) const
{
    const H2StructureView& v = mViews[view];
    return v.mMvs[list][(ptrdiff_t(y4) + 4) * 4 * v.mMotionWidth + x4 + 4];
}

std::vector<uint8_t> CH2HostPicture::FrameBytes() const
{
    std::vector<uint8_t> out;
    const int width[3] = {16 * mWidthInMbs, 8 * mWidthInMbs, 8 * mWidthInMbs};
    const int height[3] = {16 * mFrameHeightInMbs, 8 * mFrameHeightInMbs, 8 * mFrameHeightInMbs};
    // Each chroma plane has a quarter of the luma samples: one macroblock takes 256 + 64 + 64 =
    // 384 bytes, which is 256 * 3 / 2.
    out.reserve(size_t(width[0]) * size_t(height[0]) * 3 / 2);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < height[p]; ++y)
            out.insert(out.end(), mPlane[p] + size_t(y) * size_t(mStride[p]),
                       mPlane[p] + size_t(y) * size_t(mStride[p]) + size_t(width[p]));
    return out;
}

bool CH2HostPicture::MarginsIntact() const
{
    const int margin[3] = {kLumaMargin, kChromaMargin, kChromaMargin};
    const int width[3] = {16 * mWidthInMbs, 8 * mWidthInMbs, 8 * mWidthInMbs};
    for (int p = 0; p < 3; ++p) {
        // Undoes the constructor's offset to get back to the plane's top left margin byte.
        const uint8_t* first = mPlane[p] - size_t(margin[p]) * size_t(mStride[p]) - size_t(margin[p]);
        for (int row = 0; row < mRows[p]; ++row) {
            const uint8_t* line = first + size_t(row) * size_t(mStride[p]);
            const bool inside = row >= margin[p] && row < mRows[p] - margin[p];
            // Rows above and below the picture are checked over the full stride, picture rows only
            // in their left and right margins.
            for (int x = 0; x < mStride[p]; ++x)
                if ((!inside || x < margin[p] || x >= margin[p] + width[p]) && line[x] != kMarginPoison)
                    return false;
        }
    }
    return true;
}
