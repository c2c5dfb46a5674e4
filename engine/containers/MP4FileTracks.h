#pragma once

#include <cstdint>

#include "engine/containers/MP4TrackMux.h"

// The tracks of one file being read or trimmed, with its 'moov' copy. The
// first track is the video track when the file has one.
struct MP4FileTracks {
    MP4FileTracks() = default;
    MP4FileTracks(const MP4FileTracks&) = delete;
    MP4FileTracks& operator=(const MP4FileTracks&) = delete;
    ~MP4FileTracks();

    KTAV_MP4::MP4TrackMux fTracks[2];
    uint8_t* fMoovBuffer = nullptr;  // owned, from ReadMoovAtom
    uint64_t fMoovSize = 0;
    int64_t fMoovPosition = -1;
};
