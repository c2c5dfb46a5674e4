/*
 * Copies the one stream info the caller passes and later judges whether it is complete. fIsVideo
 * and the four bytes of fCodec, both set in the constructor, select which info member the checks
 * read.
 */
#include "engine/containers/MP4TrackDescription.h"

#include <cstring>

#include "portable-core/base/KTAVAssertionFailed.h"

namespace KTAV_MP4 {

MP4TrackDescription::MP4TrackDescription(int32_t creationTime, uint32_t movieTimeScale, uint32_t mediaTimeScale,
                                         const H264StreamInfo* h264, const HEVCStreamInfo* hevc, double duration,
                                         const AdtsHeader* adts)
    : fCreationTime(creationTime), fDuration(duration), fMovieTimeScale(movieTimeScale),
      fMediaTimeScale(mediaTimeScale) {
    if ((h264 ? 1 : 0) + (hevc ? 1 : 0) + (adts ? 1 : 0) > 1) {
        KTAVAssertionFailed();
    }
    if (h264) {
        fH264Info = *h264;
        fIsVideo = true;
        // fCodec has no terminating zero, so it is copied and compared as exactly four bytes.
        std::memcpy(fCodec, "H264", 4);
    }
    if (hevc) {
        fHEVCInfo = *hevc;
        fIsVideo = true;
        std::memcpy(fCodec, "HEVC", 4);
    }
    if (adts) {
        fAdtsHeader = *adts;
        fIsVideo = false;
    }
}

bool MP4TrackDescription::IsH264() const { return fIsVideo && std::memcmp(fCodec, "H264", 4) == 0; }

bool MP4TrackDescription::IsHEVC() const { return fIsVideo && std::memcmp(fCodec, "HEVC", 4) == 0; }

bool MP4TrackDescription::IsValid() const {
    // A default-constructed description also takes this path, because fIsVideo starts false; its
    // validity then rests on the ADTS header alone.
    if (!fIsVideo) {
        return fAdtsHeader.fValid != 0;
    }
    if (IsH264()) {
        return ::IsValid(fH264Info);
    }
    if (!IsHEVC()) {
        KTAVAssertionFailed();
    }
    return fHEVCInfo.HasCompleteFormat();
}

}  // namespace KTAV_MP4
