#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/containers/MP4SampleTables.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/core/KTAVResult.h"
#include "portable-core/threads/CNoxThreadMutex.h"

namespace KTAV_MP4 {

// The sample tables of one track with a read cursor over them. The writer
// appends while readers walk the same tables: fMutex (recursive) guards both,
// and the cursor holds indices, which appends never invalidate.
class MP4Track {
public:
    // 0 not set, 1 video, 2 audio.
    explicit MP4Track(int32_t trackKind);
    MP4Track(const MP4Track&) = delete;
    MP4Track& operator=(const MP4Track&) = delete;
    // No virtual destructor: tracks are owned by their concrete type.
    ~MP4Track() = default;

    // Cursor to the first sample; ErrUnknown without tables.
    virtual KTAVResult ResetPosition();

    bool HasTables() const;
    // Presentation time (microseconds) of a sample from the time-to-sample
    // and composition-offset tables, INT64_MAX past what 64 bits hold; false
    // without a media time scale or for a sample past the tables.
    bool GetSampleTime(int64_t index, int64_t& time) const;
    bool HasNextSample() const;
    // Puts the cursor on a sample; with toChunkEnd (video only) on the last
    // sample of that sample's chunk, whose index is written back.
    KTAVResult SetPosition(int64_t& sampleIndex, bool toChunkEnd);
    // Describes the cursor's sample and moves on. Samples of a chunk still
    // open (no chunk-map entry yet) are withheld with ErrNoData; a finished
    // track delivers all of them.
    KTAVResult ReadNextSampleInfo(uint64_t& fileOffset, uint64_t& size, int64_t& sampleIndex);
    KTAVResult AdvanceSample(bool& chunkEnded, bool& lastInChunk);
    KTAVResult SkipToChunkEnd();
    MP4SampleTables GetTables() const;
    // Chunk start times from a constant sample duration.
    KTAVResult ComputeChunkStartTimes(KTAVDuration sampleDuration);
    bool HasUnorderedChunks() const;
    // Cuts the front of the track at a time, written back with the time at
    // which the kept part starts. A video track starts at a sync sample.
    KTAVResult TrimSampleLists(KTAVDuration& time, int64_t reserved);

    // The checks a loaded track must pass before its cursor may walk it:
    // chunk map as long as the chunk list, samples per chunk adding up to the
    // sizes, sync numbers in range, every sample inside fileSize bytes (when
    // fileSize is not negative). ErrInvalidFormat otherwise.
    KTAVResult ValidateTables(int64_t fileSize) const;

    int32_t GetTrackKind() const { return fTrackKind; }
    void SetTrackKind(int32_t kind) { fTrackKind = kind; }

    MP4SampleTables fTables;
    mutable CNoxThreadMutex fMutex{true};

protected:
    size_t fReadChunkMap = 0;
    size_t fReadChunk = 0;
    size_t fReadSampleSize = 0;
    int64_t fReadSampleIndex = 0;
    int64_t fReadIndexInChunk = 0;
    uint64_t fReadOffsetInChunk = 0;
    int32_t fTrackKind = 0;
    // Set by ComputeChunkStartTimes; dates a cut inside a chunk.
    KTAVDuration fSampleDuration;
    std::unique_ptr<KTAVLogThrottle> fLogThrottle;
    // Where GetSampleTime stopped.
    mutable int64_t fTimeCursorIndex = 0;
    mutable size_t fTimeCursorEntry = 0;
    mutable int64_t fTimeCursorInEntry = 0;
    mutable uint64_t fTimeCursorTicks = 0;
    // Set once the ticks pass 2^64 - 1 (two runs of 2^32 - 1 samples of the
    // largest delta do): every later sample is at the largest time.
    mutable bool fTimeCursorSaturated = false;
};

}  // namespace KTAV_MP4
