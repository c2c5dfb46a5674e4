#pragma once

#include "portable-core/decoderkernels/h264common/H2MbInfo.h"
#include "portable-core/decoderkernels/h264common/H2MotionWords.h"
#include "portable-core/decoderkernels/h264common/H2Picture.h"
#include "portable-core/decoderkernels/h264common/H2StructureView.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A decoded picture's store as the kernels need it: 4:2:0 planes of the coded
// size with margins (32 luma samples a side, 16 chroma; luma rows 16-byte
// aligned, chroma strides half the luma one), the three structure views
// (frame, top field, bottom field) over them, motion maps per list with a
// one-macroblock border, and the H2MbInfo array with its border row and
// column. The views of the fields address every second row of the frame
// planes and maps. A fresh or reset picture holds poison in its margins,
// negative reference words, zero vectors and zero records.
class CH2HostPicture {
public:
    static constexpr int kLumaMargin = 32;
    static constexpr int kChromaMargin = 16;
    static constexpr uint8_t kMarginPoison = 0x5A;

    // widthInMbs x frameHeightInMbs macroblocks (frame rows).
    CH2HostPicture(int widthInMbs, int frameHeightInMbs);
    CH2HostPicture(const CH2HostPicture&) = delete;
    CH2HostPicture& operator=(const CH2HostPicture&) = delete;

    // Back to the fresh state: samples 0, margins poisoned, maps outside,
    // records and counts 0.
    void Reset();

    int WidthInMbs() const { return mWidthInMbs; }
    int FrameHeightInMbs() const { return mFrameHeightInMbs; }
    // Entries per H2MbInfo row and macroblocks per motion-map row (W): the
    // width and two border columns, rounded up to even.
    int MbStride() const { return mMbStride; }

    // view 0 frame, 1 top field, 2 bottom field.
    H2StructureView* Views() { return mViews; }
    H2StructureView& View(int view) { return mViews[view]; }
    // The picture record a slice of this structure hands a kernel: the views
    // and the structure's part of the H2MbInfo array (a field's entries
    // follow the other field's).
    H2Picture& Record(int view) { return mRecords[view]; }
    // The H2MbInfo entry of a macroblock of a structure (row in its structure;
    // MBAFF frames count frame rows).
    H2MbInfo& MbInfo(int view, int mbX, int row);

    // Motion maps of the frame, addressed as the frame view does.
    H2RefWord RefWord(int view, int list, int x8, int y8) const;  // x8, y8 in 8x8 blocks, -2.. border
    H2PackedMv Mv(int view, int list, int x4, int y4) const;      // x4, y4 in 4x4 blocks, -4.. border

    // The coded frame as Y, Cb, Cr planes without padding (framemd5 order).
    std::vector<uint8_t> FrameBytes() const;
    // Every margin byte still holds the poison: nothing wrote outside the picture.
    bool MarginsIntact() const;

private:
    // Poison outside each plane's picture area, 0 inside, in one pass.
    void ResetSamples();

    int mWidthInMbs;
    int mFrameHeightInMbs;
    int mMbStride;
    // Left uninitialised until ResetSamples: its one pass writes every byte
    // from mSampleBase on.
    std::unique_ptr<uint8_t[]> mSampleStorage;
    size_t mSampleBytes = 0;
    uint8_t* mSampleBase = nullptr;  // 64-byte aligned start of the three planes with margins
    uint8_t* mPlane[3] = {};         // sample (0, 0) of each plane
    int mStride[3] = {};
    int mRows[3] = {};  // rows of each plane with its margins
    std::vector<H2RefWord> mRefWords[2];
    std::vector<H2PackedMv> mMvs[2];
    std::vector<H2MbInfo> mMbInfo;
    H2StructureView mViews[3] = {};
    H2Picture mRecords[3] = {};
};
