#pragma once

#include <cstdint>

#include "engine/codecs/bitstream/AdtsHeader.h"
#include "engine/codecs/bitstream/H264StreamInfo.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

namespace KTAV_MP4 {

// The codec and timing of one track: everything the movie-header builder
// needs for it. Copied by value.
struct MP4TrackDescription {
    MP4TrackDescription() = default;
    // A video description with one of the stream infos, or an audio one with
    // the ADTS header; giving two of them is a caller error (the later wins).
    MP4TrackDescription(int32_t creationTime, uint32_t movieTimeScale, uint32_t mediaTimeScale,
                        const H264StreamInfo* h264, const HEVCStreamInfo* hevc, double duration,
                        const AdtsHeader* adts);

    // Video: "H264" with SPS and PPS, "HEVC" with a complete format; audio:
    // the ADTS header is valid.
    bool IsValid() const;
    bool IsH264() const;
    bool IsHEVC() const;

    // The presented length when an edit list hides the media before
    // fEditStart (both in seconds); negative: no edit list, the whole media
    // is presented.
    bool HasEdit() const { return fEditDuration >= 0; }
    double PresentedDuration() const { return HasEdit() ? fEditDuration : fDuration; }

    int32_t fCreationTime = 0;
    double fDuration = 0;  // seconds
    double fEditStart = 0;
    double fEditDuration = -1;
    uint32_t fMovieTimeScale = 60000;
    uint32_t fMediaTimeScale = 60000;
    bool fIsVideo = false;
    char fCodec[4] = {0, 0, 0, 0};
    H264StreamInfo fH264Info;
    HEVCStreamInfo fHEVCInfo;
    AdtsHeader fAdtsHeader;
};

}  // namespace KTAV_MP4
