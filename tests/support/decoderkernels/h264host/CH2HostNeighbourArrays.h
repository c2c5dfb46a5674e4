#pragma once

#include "portable-core/decoderkernels/h264common/H2MbWork.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The per-column neighbour arrays a slice hands a kernel (two rows each, for
// MBAFF frames), the left-context work record and the kernels' 2 KB work
// area. Before each slice every entry reads "not available": summaries 4,
// intra modes 0x40, coefficient counts 0x40 (CAVLC) or coded-block marks 0x44
// (CABAC), absolute mvd 0.
class CH2HostNeighbourArrays {
public:
    static constexpr size_t kScratchBytes = 2048;

    // mbStride: entries per row of the summary and intra-mode arrays (at
    // least widthInMbs + 2), also the distance between their two rows.
    CH2HostNeighbourArrays(int widthInMbs, int mbStride);

    void ResetForSlice(bool cabac);

    uint16_t* TopSummaries() { return mTopSummaries.data(); }         // entry mbX + 1
    uint8_t* TopIntraModes() { return mTopIntraModes.data(); }        // 4 bytes at mbX + 1
    uint8_t* TopCoeffCounts() { return mTopCoeffCounts.data(); }      // 8 bytes at mbX
    uint8_t* TopAbsMvd() { return mTopAbsMvd.data(); }                // 16 bytes at mbX
    H2MbWork* MbWork() { return mMbWork.get(); }
    uint8_t* Scratch() { return mScratch; }

    int WidthInMbs() const { return mWidthInMbs; }
    int MbStride() const { return mMbStride; }
    size_t SummaryCount() const { return mTopSummaries.size(); }
    size_t IntraModeBytes() const { return mTopIntraModes.size(); }
    size_t CoeffCountBytes() const { return mTopCoeffCounts.size(); }
    size_t AbsMvdBytes() const { return mTopAbsMvd.size(); }

private:
    int mWidthInMbs;
    int mMbStride;
    std::vector<uint16_t> mTopSummaries;
    std::vector<uint8_t> mTopIntraModes;
    std::vector<uint8_t> mTopCoeffCounts;
    std::vector<uint8_t> mTopAbsMvd;
    std::unique_ptr<H2MbWork> mMbWork;
    std::vector<uint8_t> mScratchStorage;
    uint8_t* mScratch = nullptr;
};
