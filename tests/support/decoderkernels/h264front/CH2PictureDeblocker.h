#pragma once

#include "tests/support/decoderkernels/h264host/CH2HostDeblockSetup.h"
#include "tests/support/decoderkernels/h264single/CH2SingleDecoder.h"

#include <cstdint>
#include <functional>
#include <utility>

// The deblocking side of the stream drivers: every decoded picture structure
// through one call of the deblocking filter, on the host's setup, or refused
// as the setup refuses it. Pictures none of whose slices filters are left as
// they are.
class CH2PictureDeblocker {
public:
    CH2PictureDeblocker() = default;
    // checkMargins: after each filter call the picture's margins must still
    // hold their poison (the filter wrote nothing outside the picture).
    explicit CH2PictureDeblocker(bool checkMargins) : mCheckMargins(checkMargins) {}

    H2HostResult Filter(const CH2SingleDecoder::PictureJob& job);

    // Called with each record just before the filter goes over it (the
    // planes still unfiltered), e.g. to keep a copy for a benchmark.
    void SetBeforeFilter(std::function<void(const H2BackPicture&)> observer) { mBeforeFilter = std::move(observer); }

    // Filter calls so far, and the luma edge segments they counted (bS 0 to 4).
    int64_t FilteredPictures() const { return mFiltered; }
    int64_t Segments() const { return mSegments; }

private:
    CH2HostDeblockSetup mSetup;
    std::function<void(const H2BackPicture&)> mBeforeFilter;
    bool mCheckMargins = false;
    int64_t mFiltered = 0;
    int64_t mSegments = 0;
};
