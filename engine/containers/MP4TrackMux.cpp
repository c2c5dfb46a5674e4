/*
 * Records samples into the tables of the base track and searches them by time. A sample enters
 * through AddSample, may then be marked by AddSyncSample or taken back by RemoveLastSample, and
 * CloseChunk turns the open chunk into a chunk-map entry. Changes to fTables and searches hold
 * fMutex.
 */
#include "engine/containers/MP4TrackMux.h"

#include <algorithm>

#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace KTAV_MP4 {

MP4TrackMux::MP4TrackMux() : MP4Track(0) {}

KTAVResult MP4TrackMux::SetDescription(const MP4TrackDescription& description) {
    // A rejected description leaves the previous one in place.
    if (!description.IsValid()) {
        return KTAVResult(KTAVResult::ErrNotInitialized);
    }
    fDescription = description;
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4TrackMux::GetDescription(MP4TrackDescription& description) const {
    description = fDescription;
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4TrackMux::AddSample(uint64_t fileOffset, uint32_t count, KTAVTimestamp time) {
    KTAVResult result(KTAVResult::OkButIncomplete);
    {
        CNoxThreadMutexLocker lock(fMutex);
        if (fTables.fSamplesInOpenChunk == 0) {
            fTables.fChunks.push_back(MP4ChunkEntry{time.GetMicroseconds(), fileOffset});
            result = KTAVResult(KTAVResult::Ok);
        }
        // Readers test the open chunk under the lock, so it grows there too.
        fTables.fSamplesInOpenChunk += static_cast<int32_t>(count);
    }
    fSampleCount += count;
    fSamplesSinceDeltaChange += count;
    return result;
}

void MP4TrackMux::RemoveLastSample() {
    if (fSampleCount == 0) return;
    {
        CNoxThreadMutexLocker lock(fMutex);
        // Sync numbers are 1-based, so the last sample's entry equals fSampleCount; this test must
        // run before the count goes down.
        if (!fTables.fSyncSamples.empty() && fTables.fSyncSamples.back() == fSampleCount) fTables.fSyncSamples.pop_back();
        // After CloseChunk the open count is 0 and neither chunk list nor map is touched, so the
        // undo belongs before the close.
        if (fTables.fSamplesInOpenChunk > 0) {
            // The sample opened the chunk: the chunk goes with it.
            if (--fTables.fSamplesInOpenChunk == 0 && !fTables.fChunks.empty()) fTables.fChunks.pop_back();
        }
    }
    --fSampleCount;
    if (fSamplesSinceDeltaChange > 0) --fSamplesSinceDeltaChange;
}

KTAVResult MP4TrackMux::CloseChunk() {
    CNoxThreadMutexLocker lock(fMutex);
    if (fTables.fSamplesInOpenChunk != 0) {
        ++fChunkCount;
        // Each closed chunk gets its own entry, even when the sample count repeats. FindSampleAt
        // relies on this when it uses one index for fChunks and fChunkMap.
        fTables.fChunkMap.push_back(
            MP4StscEntry{static_cast<uint32_t>(fChunkCount), static_cast<uint32_t>(fTables.fSamplesInOpenChunk), 1});
    }
    fTables.fSamplesInOpenChunk = 0;
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4TrackMux::SetSampleDelta(int32_t delta) {
    CNoxThreadMutexLocker lock(fMutex);
    MP4SttsEntry entry{static_cast<uint32_t>(delta), static_cast<uint32_t>(fSamplesSinceDeltaChange)};
    if (fSamplesSinceDeltaChange != 0 && !fTables.fTimeToSample.empty()) {
        fTables.fTimeToSample.front() = entry;
    } else {
        fTables.fTimeToSample.push_back(entry);
    }
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4TrackMux::AddSyncSample() {
    CNoxThreadMutexLocker lock(fMutex);
    // Marks the sample counted last, so AddSample has to come first: after the first sample the
    // number is 1.
    fTables.fSyncSamples.push_back(static_cast<uint32_t>(fSampleCount));
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4TrackMux::AddSegmentDuration(int64_t frameDuration) {
    // One 90 kHz tick is 100/9 microseconds. The division comes before the multiplication: 3003
    // ticks give 33366, and 30 samples add 1000980.
    fAccumulatedDuration +=
        KTAVDuration(frameDuration * 100 / 9 * static_cast<int64_t>(fSamplesSinceDeltaChange));
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4TrackMux::FindChunkOffset(KTAVTimestamp time, uint64_t& fileOffset) const {
    CNoxThreadMutexLocker lock(fMutex);
    for (const MP4ChunkEntry& chunk : fTables.fChunks) {
        if (chunk.fStartTime >= time.GetMicroseconds()) {
            fileOffset = chunk.fFileOffset;
            return KTAVResult(KTAVResult::Ok);
        }
    }
    return KTAVResult(KTAVResult::ErrNotFound);
}

KTAVResult MP4TrackMux::FindSampleAt(KTAVTimestamp time, double sampleDuration, uint64_t& number,
                                     uint64_t& fileOffset) const {
    CNoxThreadMutexLocker lock(fMutex);
    // Half a microsecond of slack absorbs fractional durations: at 33333.333 the fourth sample
    // lies at 99999.999 and still matches a time of 100000.
    const double wanted = static_cast<double>(time.GetMicroseconds()) - 0.5;
    uint64_t first = 0;  // 0-based index of the chunk's first sample
    for (size_t c = 0; c < fTables.fChunks.size(); ++c) {
        // A chunk past the end of the map is the open one. Its count can run ahead of
        // fSampleSizes, hence the second bound in the loop below.
        const uint64_t count = c < fTables.fChunkMap.size()
                                   ? fTables.fChunkMap[c].fSamplesPerChunk
                                   : static_cast<uint64_t>(std::max(fTables.fSamplesInOpenChunk, 0));
        uint64_t at = fTables.fChunks[c].fFileOffset;
        for (uint64_t k = 0; k < count && first + k < fTables.fSampleSizes.size(); ++k) {
            if (static_cast<double>(fTables.fChunks[c].fStartTime) + sampleDuration * static_cast<double>(k) >= wanted) {
                number = first + k + 1;
                fileOffset = at;
                return KTAVResult(KTAVResult::Ok);
            }
            at += fTables.fSampleSizes[first + k];
        }
        first += count;
    }
    return KTAVResult(KTAVResult::ErrNotFound);
}

}  // namespace KTAV_MP4
