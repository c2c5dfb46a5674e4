#include "engine/containers/MP4Track.h"

#include <algorithm>
#include <cstdint>

#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace KTAV_MP4 {

MP4Track::MP4Track(int32_t trackKind)
    : fTrackKind(trackKind), fLogThrottle(std::make_unique<KTAVLogThrottle>(KTAVDuration::OneMinute(), 1)) {}

KTAVResult MP4Track::ResetPosition() {
    CNoxThreadMutexLocker lock(fMutex);
    fReadChunkMap = 0;
    fReadChunk = 0;
    fReadSampleSize = 0;
    fReadSampleIndex = 0;
    fReadIndexInChunk = 0;
    fReadOffsetInChunk = 0;
    fTimeCursorIndex = 0;
    fTimeCursorEntry = 0;
    fTimeCursorInEntry = 0;
    fTimeCursorTicks = 0;
    fTimeCursorSaturated = false;
    return HasTables() ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::ErrUnknown);
}

bool MP4Track::GetSampleTime(int64_t index, int64_t& time) const {
    CNoxThreadMutexLocker lock(fMutex);
    const MP4SampleTables& t = fTables;
    if (t.fMediaTimeScale == 0 || t.fTimeToSample.empty() || index < 0) return false;
    // Sequential reads walk on from the last answer.
    if (index < fTimeCursorIndex) {
        fTimeCursorIndex = 0;
        fTimeCursorEntry = 0;
        fTimeCursorInEntry = 0;
        fTimeCursorTicks = 0;
        fTimeCursorSaturated = false;
    }
    while (fTimeCursorIndex < index) {
        if (fTimeCursorEntry >= t.fTimeToSample.size()) return false;
        const MP4SttsEntry& e = t.fTimeToSample[fTimeCursorEntry];
        const int64_t step = std::min<int64_t>(index - fTimeCursorIndex, static_cast<int64_t>(e.fSampleCount) - fTimeCursorInEntry);
        // Below 2^32 samples of below 2^32 units: the run's share fits.
        const uint64_t ticks = static_cast<uint64_t>(step) * e.fSampleDelta;
        fTimeCursorSaturated = fTimeCursorSaturated || ticks > UINT64_MAX - fTimeCursorTicks;
        fTimeCursorTicks += ticks;
        fTimeCursorIndex += step;
        fTimeCursorInEntry += step;
        if (fTimeCursorInEntry >= static_cast<int64_t>(e.fSampleCount)) {
            ++fTimeCursorEntry;
            fTimeCursorInEntry = 0;
        }
    }
    double ticks = static_cast<double>(fTimeCursorTicks);
    if (static_cast<uint64_t>(index) < t.fCompositionOffsets.size()) ticks += t.fCompositionOffsets[static_cast<uint64_t>(index)];
    // Times past what 64 bits of microseconds hold stay at the largest.
    const double microseconds = ticks * 1000000.0 / t.fMediaTimeScale;
    time = fTimeCursorSaturated || microseconds >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(microseconds);
    return true;
}

bool MP4Track::HasTables() const {
    CNoxThreadMutexLocker lock(fMutex);
    return !fTables.fChunkMap.empty() && !fTables.fChunks.empty() && !fTables.fSampleSizes.empty();
}

bool MP4Track::HasNextSample() const {
    CNoxThreadMutexLocker lock(fMutex);
    if (!HasTables()) {
        return false;
    }
    size_t maps = fTables.fChunkMap.size();
    size_t chunks = fTables.fChunks.size();
    if ((maps > chunks ? maps - chunks : chunks - maps) > 2) {
        return false;
    }
    return fReadChunkMap < maps && fReadChunk < chunks && fReadSampleSize < fTables.fSampleSizes.size();
}

KTAVResult MP4Track::SetPosition(int64_t& sampleIndex, bool toChunkEnd) {
    CNoxThreadMutexLocker lock(fMutex);
    if (!HasTables()) {
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    if (toChunkEnd && fTrackKind != 1) {
        KTAVAssertionFailed();
    }
    if (sampleIndex < 0 || static_cast<uint64_t>(sampleIndex) >= fTables.fSampleSizes.size()) {
        return KTAVResult(KTAVResult::ErrInvalidParameter);
    }
    KTAVResult result = ResetPosition();
    if (!HasNextSample()) {
        return KTAVResult(KTAVResult::ErrNoData);
    }
    int64_t base = 0;
    while (true) {
        if (fReadChunkMap >= fTables.fChunkMap.size() || fReadChunk >= fTables.fChunks.size()) {
            return KTAVResult(KTAVResult::ErrNoData);
        }
        int64_t count = fTables.fChunkMap[fReadChunkMap].fSamplesPerChunk;
        if (sampleIndex < base + count) {
            break;
        }
        base += count;
        ++fReadChunkMap;
        ++fReadChunk;
    }
    fReadSampleIndex = base;
    fReadSampleSize = static_cast<size_t>(base);
    int64_t count = fTables.fChunkMap[fReadChunkMap].fSamplesPerChunk;
    if (toChunkEnd) {
        sampleIndex = base + count - 1;
    }
    fReadIndexInChunk = sampleIndex - base;
    if (fReadIndexInChunk >= count) {
        KTAVAssertionFailed();
    }
    const size_t passed = static_cast<size_t>(fReadIndexInChunk);
    fReadOffsetInChunk += fTables.fSampleSizes.Sum(fReadSampleSize, passed);
    fReadSampleSize += passed;
    fReadSampleIndex = sampleIndex;
    return result;
}

KTAVResult MP4Track::ReadNextSampleInfo(uint64_t& fileOffset, uint64_t& size, int64_t& sampleIndex) {
    CNoxThreadMutexLocker lock(fMutex);
    if (!HasTables()) {
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    // HasNextSample also ends the walk at the last chunk-map entry, so the
    // chunk still open while recording stays unread. The last chunk of a
    // finished track is read too: withholding it would drop it from every
    // playback and every remuxed copy.
    if (!HasNextSample()) {
        return KTAVResult(KTAVResult::ErrNoData);
    }
    fileOffset = fTables.fChunks[fReadChunk].fFileOffset + fReadOffsetInChunk;
    size = fTables.fSampleSizes[fReadSampleSize];
    if (size == 0) {
        KTAVAssertionFailed();
    }
    sampleIndex = fReadSampleIndex;
    fReadOffsetInChunk += size;
    bool chunkEnded = false;
    bool lastInChunk = false;
    KTAVResult result = AdvanceSample(chunkEnded, lastInChunk);
    if (chunkEnded) {
        fReadOffsetInChunk = 0;
    }
    return result.Succeeded() ? KTAVResult(KTAVResult::Ok) : result;
}

KTAVResult MP4Track::AdvanceSample(bool& chunkEnded, bool& lastInChunk) {
    CNoxThreadMutexLocker lock(fMutex);
    if (!HasTables()) {
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    if (!HasNextSample()) {
        return KTAVResult(KTAVResult::ErrNoData);
    }
    chunkEnded = false;
    lastInChunk = false;
    ++fReadSampleIndex;
    ++fReadIndexInChunk;
    ++fReadSampleSize;
    int64_t count = fTables.fChunkMap[fReadChunkMap].fSamplesPerChunk;
    if (fTrackKind == 1 && fReadIndexInChunk == count - 1) {
        lastInChunk = true;
    }
    if (fReadIndexInChunk == count) {
        fReadIndexInChunk = 0;
        ++fReadChunkMap;
        ++fReadChunk;
        chunkEnded = true;
    }
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4Track::SkipToChunkEnd() {
    CNoxThreadMutexLocker lock(fMutex);
    while (true) {
        bool chunkEnded = false;
        bool lastInChunk = false;
        KTAVResult result = AdvanceSample(chunkEnded, lastInChunk);
        if (!result.Succeeded() || chunkEnded) {
            return result;
        }
    }
}

MP4SampleTables MP4Track::GetTables() const {
    CNoxThreadMutexLocker lock(fMutex);
    return fTables;
}

KTAVResult MP4Track::ComputeChunkStartTimes(KTAVDuration sampleDuration) {
    CNoxThreadMutexLocker lock(fMutex);
    fSampleDuration = sampleDuration;
    int64_t total = 0;
    size_t n = std::min(fTables.fChunkMap.size(), fTables.fChunks.size());
    for (size_t i = 0; i < n; ++i) {
        fTables.fChunks[i].fStartTime = total;
        total += KTAVScaleDuration(sampleDuration.GetMicroseconds(), fTables.fChunkMap[i].fSamplesPerChunk);
    }
    return KTAVResult(KTAVResult::Ok);
}

bool MP4Track::HasUnorderedChunks() const {
    CNoxThreadMutexLocker lock(fMutex);
    if (!HasTables()) {
        return true;
    }
    uint64_t previous = fTables.fChunks.front().fFileOffset;
    for (size_t i = fReadChunk; i < fTables.fChunks.size(); ++i) {
        if (fTables.fChunks[i].fFileOffset < previous) {
            return true;
        }
        previous = fTables.fChunks[i].fFileOffset;
    }
    return false;
}

KTAVResult MP4Track::TrimSampleLists(KTAVDuration& time, int64_t reserved) {
    CNoxThreadMutexLocker lock(fMutex);
    (void)reserved;
    if (!HasTables()) {
        return KTAVResult(KTAVResult::ErrUnknown);
    }
    if (!HasNextSample()) {
        return KTAVResult(KTAVResult::ErrNoData);
    }
    const bool video = fTrackKind == 1;
    KTAVResult result(KTAVResult::Ok);
    if (video) {
        // Video passes every picture before the time, also inside a chunk:
        // passing whole chunks would drop pictures after the time up to a
        // chunk's length, and could not cut a recording without sound at all,
        // which is a single chunk.
        while (HasNextSample() &&
               fTables.fChunks[fReadChunk].fStartTime +
                       KTAVScaleDuration(fSampleDuration.GetMicroseconds(), static_cast<double>(fReadIndexInChunk)) <
                   time.GetMicroseconds()) {
            bool chunkEnded = false;
            bool lastInChunk = false;
            result = AdvanceSample(chunkEnded, lastInChunk);
            if (!result.Succeeded()) {
                return result;
            }
        }
    }
    // Pass every chunk that starts before the time.
    while (!video && fReadChunk < fTables.fChunks.size() && fReadChunk < fTables.fChunkMap.size() &&
           fTables.fChunks[fReadChunk].fStartTime < time.GetMicroseconds()) {
        result = SkipToChunkEnd();
        if (!result.Succeeded()) {
            return result;
        }
    }
    if (video) {
        // A video track keeps its pictures from the first sync sample on, so
        // that the cut file starts with a picture that decodes on its own:
        // cutting at the last picture of a chunk would start it on a picture
        // whose references were dropped.
        std::deque<uint32_t>& sync = fTables.fSyncSamples;
        while (true) {
            if (!HasNextSample()) {
                return KTAVResult(KTAVResult::ErrNoData);
            }
            uint32_t number = static_cast<uint32_t>(fReadSampleIndex + 1);
            if (sync.empty() || std::binary_search(sync.begin(), sync.end(), number)) {
                break;
            }
            bool chunkEnded = false;
            bool lastInChunk = false;
            result = AdvanceSample(chunkEnded, lastInChunk);
            if (!result.Succeeded()) {
                return result;
            }
        }
    } else {
        // Any other track starts at the chunk that follows.
        while (true) {
            bool chunkEnded = false;
            bool lastInChunk = false;
            result = AdvanceSample(chunkEnded, lastInChunk);
            if (!result.Succeeded()) {
                return result;
            }
            if (chunkEnded) {
                break;
            }
        }
        // A cut behind the last chunk leaves no chunk to start from (nor a
        // start time to read from an emptied chunk list).
        if (!HasNextSample()) {
            return KTAVResult(KTAVResult::ErrNoData);
        }
    }

    // Drop the chunks, then the sizes before the cursor's sample.
    size_t droppedChunks = fReadChunk;
    fTables.fChunkMap.erase(fTables.fChunkMap.begin(), fTables.fChunkMap.begin() + droppedChunks);
    fTables.fChunks.erase(fTables.fChunks.begin(), fTables.fChunks.begin() + droppedChunks);
    const uint64_t skippedBytes = fTables.fSampleSizes.Sum(fReadSampleSize - static_cast<size_t>(fReadIndexInChunk),
                                                           static_cast<size_t>(fReadIndexInChunk));
    const size_t droppedSamples = fReadSampleSize;
    fTables.fSampleSizes.DropFront(droppedSamples);
    if (fTables.fCompositionOffsets.size() >= droppedSamples) {
        fTables.fCompositionOffsets.DropFront(droppedSamples);
    }
    const int64_t indexInChunk = fReadIndexInChunk;

    if (fTables.fTimeToSample.size() != 1) {
        KTAVAssertionFailed();
    }
    if (!fTables.fTimeToSample.empty()) {
        fTables.fTimeToSample.front().fSampleCount = static_cast<uint32_t>(fTables.fSampleSizes.size());
    }
    uint32_t number = 1;
    for (MP4StscEntry& entry : fTables.fChunkMap) {
        entry.fFirstChunk = number++;
    }
    if (video) {
        // The sync samples keep their pictures, renumbered from the first kept;
        // marking each chunk's first picture instead would call pictures key
        // pictures that are not, and drop the real ones.
        std::deque<uint32_t> kept;
        for (uint32_t n : fTables.fSyncSamples) {
            if (n > droppedSamples) {
                kept.push_back(static_cast<uint32_t>(n - droppedSamples));
            }
        }
        fTables.fSyncSamples.swap(kept);
    }
    // A cut inside a chunk is dated at its first kept sample: the chunk's own
    // start would put the sound cut after it up to a chunk early.
    int64_t start = fTables.fChunks.front().fStartTime;
    if (indexInChunk != 0) {
        fTables.fChunkMap.front().fSamplesPerChunk -= static_cast<uint32_t>(indexInChunk);
        fTables.fChunks.front().fFileOffset += skippedBytes;
        start += KTAVScaleDuration(fSampleDuration.GetMicroseconds(), static_cast<double>(indexInChunk));
        fTables.fChunks.front().fStartTime = start;
    }
    time = KTAVDuration(start);
    ResetPosition();
    if (video) {
        // The video cursor ends behind the last sample, as after a walk over
        // the shortened tables; callers that go on reading reset it.
        fReadChunkMap = fTables.fChunkMap.size();
        fReadChunk = fTables.fChunks.size();
        fReadSampleSize = fTables.fSampleSizes.size();
        fReadSampleIndex = static_cast<int64_t>(fTables.fSampleSizes.size());
    }
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4Track::ValidateTables(int64_t fileSize) const {
    CNoxThreadMutexLocker lock(fMutex);
    const MP4SampleTables& t = fTables;
    if (t.fChunkMap.size() != t.fChunks.size()) {
        return KTAVResult(KTAVResult::ErrInvalidFormat, "chunk map of %zu entries for %zu chunks",
                          t.fChunkMap.size(), t.fChunks.size());
    }
    uint64_t samples = 0;
    size_t sample = 0;
    for (size_t i = 0; i < t.fChunkMap.size(); ++i) {
        uint64_t count = t.fChunkMap[i].fSamplesPerChunk;
        samples += count;
        if (samples > t.fSampleSizes.size()) {
            return KTAVResult(KTAVResult::ErrInvalidFormat, "chunks hold more samples than there are sizes");
        }
        if (fileSize >= 0) {
            // The sizes are summed in 64 bits from an offset below 2^64: a
            // chunk's end cannot wrap.
            const uint64_t offset = t.fChunks[i].fFileOffset;
            const uint64_t bytes = t.fSampleSizes.Sum(sample, static_cast<size_t>(count));
            if (offset > static_cast<uint64_t>(fileSize) || bytes > static_cast<uint64_t>(fileSize) - offset) {
                return KTAVResult(KTAVResult::ErrInvalidFormat, "chunk %zu ends past the file", i + 1);
            }
        }
        sample += static_cast<size_t>(count);
    }
    if (samples != t.fSampleSizes.size()) {
        return KTAVResult(KTAVResult::ErrInvalidFormat, "chunks hold %llu samples, %zu sizes",
                          static_cast<unsigned long long>(samples), t.fSampleSizes.size());
    }
    uint32_t previous = 0;
    for (uint32_t n : t.fSyncSamples) {
        if (n == 0 || n > samples || n <= previous) {
            return KTAVResult(KTAVResult::ErrInvalidFormat, "sync sample %u out of range", n);
        }
        previous = n;
    }
    return KTAVResult(KTAVResult::Ok);
}

}  // namespace KTAV_MP4
