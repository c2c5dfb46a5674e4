#pragma once

#include <cstdint>

#include "engine/containers/MP4Track.h"
#include "engine/containers/MP4TrackDescription.h"
#include "engine/core/KTAVTimestamp.h"

namespace KTAV_MP4 {

// A track as the MP4 writer records it: the tables grow sample by sample and
// chunk by chunk, and the description says what the movie header needs. The
// writer appends each sample's size to fSampleSizes itself, under fMutex.
class MP4TrackMux : public MP4Track {
public:
    MP4TrackMux();

    // Takes the description when it is valid; ErrNotInitialized otherwise.
    KTAVResult SetDescription(const MP4TrackDescription& description);
    KTAVResult GetDescription(MP4TrackDescription& description) const;

    // Opens a chunk at the offset when none is open (Ok), else joins the open
    // one (OkButIncomplete).
    KTAVResult AddSample(uint64_t fileOffset, uint32_t count, KTAVTimestamp time);
    KTAVResult CloseChunk();
    // Takes back the last AddSample (and its sync entry) of a sample whose
    // bytes could not be stored; its size was never added.
    void RemoveLastSample();
    KTAVResult SetSampleDelta(int32_t delta);
    KTAVResult AddSyncSample();
    // Frame duration in 90 kHz units.
    KTAVResult AddSegmentDuration(int64_t frameDuration);
    KTAVResult FindChunkOffset(KTAVTimestamp time, uint64_t& fileOffset) const;
    // The first sample at or after the time: its 1-based number and file
    // offset. Chunks start at their projected times; the samples in a chunk
    // follow one another by the sample duration (microseconds).
    KTAVResult FindSampleAt(KTAVTimestamp time, double sampleDuration, uint64_t& number,
                            uint64_t& fileOffset) const;

    int64_t fFirstSampleTime = -1;
    int64_t fLastSampleTime = -1;
    uint64_t fSampleCount = 0;
    uint64_t fSamplesSinceDeltaChange = 0;
    int32_t fChunkCount = 0;
    KTAVDuration fAccumulatedDuration;
    MP4TrackDescription fDescription;
};

}  // namespace KTAV_MP4
