/*
 * Sizes the neighbour arrays at two rows each and puts them, the work record and the aligned
 * scratch area into the state a slice starts from. The constructor finishes with a CAVLC reset, so
 * a CABAC slice needs ResetForSlice(true) before it: the two modes mark missing counts
 * differently.
 */
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"

#include "portable-core/decoderkernels/h264common/H2MbSummary.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

CH2HostNeighbourArrays::CH2HostNeighbourArrays(int widthInMbs, int mbStride)
    : mWidthInMbs(widthInMbs),
      mMbStride(mbStride),
      mTopSummaries(2 * size_t(mbStride)),
      mTopIntraModes(2 * 4 * size_t(mbStride)),
      mTopCoeffCounts(2 * 8 * size_t(widthInMbs)),
      mTopAbsMvd(2 * 16 * size_t(widthInMbs)),
      mMbWork(new H2MbWork()),
      mScratchStorage(kScratchBytes + 15)
{
    if (widthInMbs < 1 || mbStride < widthInMbs + 2)
        throw std::invalid_argument("the arrays need the width and two border columns");
    // Rounds up to a multiple of 16: an address ending in 9 moves by 7. The 15 spare bytes keep
    // all of kScratchBytes inside the storage after the largest move.
    mScratch = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mScratchStorage.data()) + 15) & ~uintptr_t(15));
    ResetForSlice(false);
}

void CH2HostNeighbourArrays::ResetForSlice(bool cabac)
{
    const uint8_t counts = cabac ? kH2CodedBlockMarksNotAvailable : kH2EntryNotAvailable;
    std::fill(mTopSummaries.begin(), mTopSummaries.end(), kH2SummaryUnavailable);
    std::fill(mTopIntraModes.begin(), mTopIntraModes.end(), kH2EntryNotAvailable);
    std::fill(mTopCoeffCounts.begin(), mTopCoeffCounts.end(), counts);
    std::fill(mTopAbsMvd.begin(), mTopAbsMvd.end(), uint8_t(0));

    H2MbWork& work = *mMbWork;
    // Clearing has to come first, because the fills after it set the fields whose starting value
    // is not 0.
    std::memset(&work, 0, sizeof work);
    std::fill(std::begin(work.mOnes), std::end(work.mOnes), int16_t(1));
    // Temporal direct's scaling vector: 2 in the horizontal lanes (the high
    // 16 bits of every packed vector); the vertical lanes come from the
    // factor through mTemporalYMask.
    for (int lane = 1; lane < 8; lane += 2)
        work.mTemporalXFactor[lane] = 2;
    std::fill(std::begin(work.mLeftCoeffCounts), std::end(work.mLeftCoeffCounts), counts);
    std::fill(std::begin(work.mLeftIntraModes), std::end(work.mLeftIntraModes), kH2EntryNotAvailable);
    std::memset(mScratch, 0, kScratchBytes);
}
