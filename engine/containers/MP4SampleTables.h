#pragma once

#include <cstdint>
#include <deque>

#include "engine/containers/MP4ChunkEntry.h"
#include "engine/containers/MP4CompositionOffsets.h"
#include "engine/containers/MP4SampleSizes.h"
#include "engine/containers/MP4StscEntry.h"
#include "engine/containers/MP4SttsEntry.h"

// The sample tables of one track, kept expanded: one chunk-map entry per
// closed chunk, one size per sample (a constant size stays one value), one
// chunk entry per chunk (the open one included). Double-ended queues, so appends never move earlier entries and
// trimming drops entries from the front.
struct MP4SampleTables {
    std::deque<MP4SttsEntry> fTimeToSample;
    std::deque<MP4StscEntry> fChunkMap;
    std::deque<uint32_t> fSyncSamples;  // 1-based sample numbers, ascending
    int32_t fSamplesInOpenChunk = 0;    // writer: samples in the open chunk
    int32_t fConstantSampleSize = 0;    // reader: 'stsz' constant while loading
    MP4SampleSizes fSampleSizes;
    std::deque<MP4ChunkEntry> fChunks;
    // Reader: a composition offset for every sample (media units), empty
    // when the track has no 'ctts'.
    MP4CompositionOffsets fCompositionOffsets;
    // Reader: the 'mdhd' time scale; 0 when unknown.
    uint32_t fMediaTimeScale = 0;
};
