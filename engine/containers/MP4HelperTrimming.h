#pragma once

#include <cstdint>

#include "engine/containers/CQtAtom.h"
#include "engine/containers/MP4Track.h"
#include "engine/containers/MP4TrackMux.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVFileInterface.h"
#include "engine/core/KTAVResult.h"

namespace KTAV_MP4 {

// Rewrites the sample tables and durations inside a 'moov' in place: for a
// recording being cut at the front, and for a file being written, whose
// tables are brought up to date about once a second. Every table grows into
// or shrinks out of the 'free' room behind it, so no other atom moves.
class MP4HelperTrimming {
public:
    static KTAVResult TrimTrackDurationVideo(MP4_ATOM_POINTER moov, MP4TrackMux& track, bool durationsOnly,
                                             KTAVDuration& cutTime, KTAVDuration& unused);
    static KTAVResult TrimTrackDurationAudio(MP4_ATOM_POINTER moov, MP4TrackMux& track, bool durationsOnly,
                                             KTAVDuration& cutTime, KTAVDuration& unused, bool setMovieDuration);
    // Writes the track's tables into the table atoms of its 'trak': first a
    // pass that only checks every table fits its room, then the writes.
    static KTAVResult TrimTrakAtom(MP4_ATOM_POINTER trak, MP4Track& track);
    // Brings the tables of the file's 'moov' up to date and, for a payload
    // size not negative, the 'mdat' header. The file position is kept.
    static KTAVResult TrimAtomSizes(const KTAVFileInterfacePtr& file, MP4TrackMux& video, MP4TrackMux& audio,
                                    int64_t mdatPayloadSize);
};

}  // namespace KTAV_MP4
