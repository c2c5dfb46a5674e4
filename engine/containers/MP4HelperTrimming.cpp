/*
 * Cuts the start off a track's sample lists and fits the shortened lists back into the 'moov'
 * tables. The two duration methods shorten the lists in memory, set the movie, track and media
 * durations, and then have TrimTrakAtom write the lists into the buffer; composition offsets
 * follow once that has worked. Each table has to fit in its own bytes plus the 'free' behind it,
 * so the 'moov' need not grow. These steps change just the caller's buffer, and the caller saves
 * it. TrimAtomSizes instead reads the 'moov' from the file, writes it back and then corrects the
 * 'mdat' header.
 */
#include "engine/containers/MP4HelperTrimming.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "engine/containers/CMdatAtom.h"
#include "engine/containers/CMdhdAtom.h"
#include "engine/containers/CMvhdAtom.h"
#include "engine/containers/CStcoAtom.h"
#include "engine/containers/CStscAtom.h"
#include "engine/containers/CStssAtom.h"
#include "engine/containers/CStszAtom.h"
#include "engine/containers/CSttsAtom.h"
#include "engine/containers/CTkhdAtom.h"
#include "engine/containers/FilePositionGuard.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4PendingWrite.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace KTAV_MP4 {

namespace {

const char kVideoSignature[] =
    "static KTAVResult KTAV_MP4::MP4HelperTrimming::TrimTrackDurationVideo(MP4_ATOM_POINTER, KTAV_MP4::MP4TrackMux &, "
    "bool, KTAVDuration &, KTAVDuration &)";
const char kAudioSignature[] =
    "static KTAVResult KTAV_MP4::MP4HelperTrimming::TrimTrackDurationAudio(MP4_ATOM_POINTER, KTAV_MP4::MP4TrackMux &, "
    "bool, KTAVDuration &, KTAVDuration &, bool)";
const char kTrakSignature[] =
    "static KTAVResult KTAV_MP4::MP4HelperTrimming::TrimTrakAtom(MP4_ATOM_POINTER, KTAV_MP4::MP4Track &)";
const char kSizesSignature[] =
    "static KTAVResult KTAV_MP4::MP4HelperTrimming::TrimAtomSizes(KTAVFileInterfacePtr, KTAV_MP4::MP4TrackMux &, "
    "KTAV_MP4::MP4TrackMux &, int64_t)";

// The time scale of an 'mdhd' (version 0 or 1).
uint32_t MediaTimeScale(const uint8_t* mdhd) {
    // Returns 0 for an atom too short to hold the field, which ends at byte 24 in version 0 and at
    // byte 32 in version 1. The caller has to rule out a null pointer.
    uint64_t size = MP4Helper::GetAtomSize(mdhd);
    if (size < 24) {
        return 0;
    }
    if (CQtAtom::ReadUInt8(mdhd + 8) == 1) {
        return size >= 32 ? CQtAtom::ReadUInt32(mdhd + 28) : 0;
    }
    return CQtAtom::ReadUInt32(mdhd + 20);
}

// Sets the 'tkhd' duration (movie time scale) and the 'mdhd' duration (the
// track's own media time scale) of a track. The 'mdhd' counts in its own
// scale: the movie's scale (or 48000 for sound) would misstate the length of
// any file whose scales differ. A version-1 'mdhd' keeps its 64-bit fields,
// which a 32-bit write at the version-0 offset would corrupt.
void SetTrackDurations(MP4_ATOM_POINTER trak, uint32_t movieTimeScale, double seconds) {
    if (!trak) {
        return;
    }
    if (MP4_ATOM_POINTER tkhd = MP4Helper::FindChildAtom(trak, "tkhd")) {
        CTkhdAtom::SetDuration(tkhd, static_cast<double>(movieTimeScale) * seconds);
    }
    MP4_ATOM_POINTER mdhd = MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(trak, "mdia"), "mdhd");
    if (mdhd && CQtAtom::ReadUInt8(mdhd + 8) == 0) {
        CMdhdAtom::SetDuration(mdhd, MediaTimeScale(mdhd), seconds);
    }
}

// The room of a table: its size with the 'free' behind it inside the
// 'stbl', or its own size when none follows, so it never runs over the next
// atom.
uint32_t RoomOf(const uint8_t* table, const uint8_t* stblEnd) {
    // A table of 120 bytes with a 'free' of 80 behind it has room for 200. Sizes past 32 bits are
    // capped rather than cut off, which would turn a huge room into a small one.
    uint64_t room = MP4Helper::GetAtomSizeWithFree(table, stblEnd);
    if (room == 0) {
        room = MP4Helper::GetAtomSize(table);
    }
    return room > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(room);
}

// The expanded chunk map written as runs: one entry where the samples per
// chunk change.
std::deque<MP4StscEntry> CompactChunkMap(const std::deque<MP4StscEntry>& map) {
    // Chunk numbers come from the position in the map, counted from 1. Four chunks with 10, 10, 10
    // and 4 samples become two entries: from chunk 1 with 10 samples, and from chunk 4 with 4. The
    // input must hold one entry per chunk.
    std::deque<MP4StscEntry> runs;
    uint32_t chunk = 1;
    for (const MP4StscEntry& e : map) {
        if (runs.empty() || runs.back().fSamplesPerChunk != e.fSamplesPerChunk ||
            runs.back().fSampleDescriptionIndex != e.fSampleDescriptionIndex) {
            runs.push_back(MP4StscEntry{chunk, e.fSamplesPerChunk, e.fSampleDescriptionIndex});
        }
        ++chunk;
    }
    return runs;
}

// Drops the composition offsets of the first `dropped` samples from the
// track's 'ctts' (files of other writers carry one), so the offsets stay with
// their pictures; the table shrinks in place.
void DropCompositionOffsets(MP4_ATOM_POINTER trak, uint64_t dropped) {
    MP4_ATOM_POINTER stbl = MP4Helper::FindStblAtom(trak);
    MP4_ATOM_POINTER ctts = MP4Helper::FindChildAtom(stbl, "ctts");
    if (!ctts || dropped == 0) {
        return;
    }
    const uint64_t size = MP4Helper::GetAtomSize(ctts);
    if (size < 16) {
        return;
    }
    // The stored entry count is limited to the 8-byte entries that fit in the atom, so a count
    // that is too high cannot lead the loop past its end.
    const uint64_t stored = std::min<uint64_t>(CQtAtom::ReadUInt32(ctts + 12), (size - 16) / 8);
    uint64_t kept = 0;
    for (uint64_t i = 0; i < stored; ++i) {
        uint32_t count = CQtAtom::ReadUInt32(ctts + 16 + 8 * i);
        uint32_t offset = CQtAtom::ReadUInt32(ctts + 20 + 8 * i);
        // Dropping 4 samples from runs of 3 and 5 uses up the first run and one sample of the
        // second, leaving a single run of 4 with the second offset. Since kept does not run ahead
        // of i, and both fields are read before the write, no unread entry is overwritten.
        uint64_t skip = std::min<uint64_t>(dropped, count);
        dropped -= skip;
        count -= static_cast<uint32_t>(skip);
        if (count == 0) {
            continue;
        }
        CQtAtom::WriteUInt32(ctts + 16 + 8 * kept, count);
        CQtAtom::WriteUInt32(ctts + 20 + 8 * kept, offset);
        ++kept;
    }
    CQtAtom::WriteUInt32(ctts + 12, static_cast<uint32_t>(kept));
    const uint8_t* end = stbl + MP4Helper::GetAtomSize(stbl);
    // The room is measured while the atom still has its old size, so the bytes given up by the
    // dropped entries are counted in.
    CQtAtom::ResizeInPlace(ctts, static_cast<uint32_t>(16 + 8 * kept), RoomOf(ctts, end), false);
}

}  // namespace

// Shortens the video track by cutTime and updates the buffer; the caller writes it to the file.
// With durationsOnly the lists and tables stay as they are, cutTime is ignored, and the durations
// are set from the full sample count. A nonzero `unused` trips the assertion but does not stop the
// work.
KTAVResult MP4HelperTrimming::TrimTrackDurationVideo(MP4_ATOM_POINTER moov, MP4TrackMux& track, bool durationsOnly,
                                                     KTAVDuration& cutTime, KTAVDuration& unused) {
    if (!moov) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    if (unused.GetMicroseconds() != 0) {
        KTAVAssertionFailed();
    }
    double rate = 0;
    KTAVResult result = MP4Helper::GetSampleRate(moov, rate, true);
    if (!result.Succeeded()) {
        result.LogIfFailed("%s couldn't determine video framerate from 'moov' atom", kVideoSignature);
        return result;
    }
    // This lock is still held when TrimTrakAtom takes the track's mutex again, which relies on the
    // mutex allowing that on one thread.
    CNoxThreadMutexLocker lock(track.fMutex);
    const double count = static_cast<double>(track.fTables.fSampleSizes.size());
    // 300 pictures at 30 a second give 10000000 µs. The count has to be read before
    // TrimSampleLists shortens the list, because cutTime is subtracted from the full length
    // afterwards.
    KTAVDuration duration(static_cast<int64_t>(1000000.0 * (1.0 / rate * count)));
    const size_t samplesBefore = track.fTables.fSampleSizes.size();
    if (!durationsOnly) {
        result = track.TrimSampleLists(cutTime, -1);
        if (!result.Succeeded()) {
            result.LogIfFailed("%s couldn't trim TrimSampleLists for video track", kVideoSignature);
            return result;
        }
        duration -= cutTime;
    }
    // The number of samples removed is found from the list sizes before and after, since the
    // composition offsets are dropped by sample and not by time.
    const size_t dropped = samplesBefore - track.fTables.fSampleSizes.size();
    const double seconds = static_cast<double>(duration.GetMicroseconds()) / 1000000.0;
    uint32_t movieScale = 0;
    if (MP4_ATOM_POINTER mvhd = MP4Helper::FindChildAtom(moov, "mvhd")) {
        movieScale = CMvhdAtom::GetTimeScale(mvhd);
        CMvhdAtom::SetDuration(mvhd, movieScale, seconds);
    }
    MP4_ATOM_POINTER trak = MP4Helper::FindTrakAtom(moov, true);
    SetTrackDurations(trak, movieScale, seconds);
    if (!durationsOnly && result.Succeeded()) {
        if (!trak) {
            return KTAVResult(KTAVResult::ErrNullPointer);
        }
        result = TrimTrakAtom(trak, track);
        // The offsets are dropped only after the other tables were accepted; if those do not fit,
        // the 'ctts' must go on matching the old ones.
        if (result.Succeeded()) {
            DropCompositionOffsets(trak, dropped);
        }
    }
    return result;
}

// Works like the video method, with the length taken from the number of sound frames.
// setMovieDuration is for files where no video track has set the movie's length; without it, just
// the track's own durations change.
KTAVResult MP4HelperTrimming::TrimTrackDurationAudio(MP4_ATOM_POINTER moov, MP4TrackMux& track, bool durationsOnly,
                                                     KTAVDuration& cutTime, KTAVDuration& unused,
                                                     bool setMovieDuration) {
    if (!moov) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    if (unused.GetMicroseconds() != 0) {
        KTAVAssertionFailed();
    }
    KTAVResult result(KTAVResult::Ok);
    // One AAC frame lasts as long as the track's own rate says ('mdhd' and
    // 'stts'): a fixed 48 kHz frame misstates every other rate. Without a
    // rate the recording's own 48 kHz is taken.
    double frameDuration = 1024.0 * 1000000.0 / 48000.0;
    double framesPerSecond = 0;
    // At 44100 Hz with 1024 samples a frame there are about 43.07 frames a second, or 23220 µs
    // each, against 21333 µs at 48000 Hz. A rate of 0 keeps the default and so avoids a division
    // by zero.
    if (MP4Helper::GetSampleRate(moov, framesPerSecond, false).Succeeded() && framesPerSecond > 0) {
        frameDuration = 1000000.0 / framesPerSecond;
    }
    CNoxThreadMutexLocker lock(track.fMutex);
    const double count = static_cast<double>(track.fTables.fSampleSizes.size());
    KTAVDuration duration(static_cast<int64_t>(count * frameDuration));
    const size_t samplesBefore = track.fTables.fSampleSizes.size();
    if (!durationsOnly) {
        result = track.TrimSampleLists(cutTime, -1);
        if (!result.Succeeded()) {
            result.LogIfFailed("%s couldn't trim TrimSampleLists for audio track", kAudioSignature);
            return result;
        }
    }
    const size_t dropped = samplesBefore - track.fTables.fSampleSizes.size();
    // Unlike in the video method, cutTime is subtracted with durationsOnly too, so a caller that
    // cuts nothing and wants the full length passes 0.
    duration -= cutTime;
    const double seconds = static_cast<double>(duration.GetMicroseconds()) / 1000000.0;
    uint32_t movieScale = 0;
    if (MP4_ATOM_POINTER mvhd = MP4Helper::FindChildAtom(moov, "mvhd")) {
        movieScale = CMvhdAtom::GetTimeScale(mvhd);
        if (setMovieDuration) {
            CMvhdAtom::SetDuration(mvhd, movieScale, seconds);
        }
    } else {
        // A missing 'mvhd' or trak does not return at once: what can still be set is set, but the
        // failed result keeps the tables below from being rewritten.
        result = KTAVResult(KTAVResult::ErrNotFound);
    }
    MP4_ATOM_POINTER trak = MP4Helper::FindTrakAtom(moov, false);
    if (!trak) {
        result = KTAVResult(KTAVResult::ErrNotFound);
    }
    SetTrackDurations(trak, movieScale, seconds);
    if (!durationsOnly && result.Succeeded()) {
        result = TrimTrakAtom(trak, track);
        if (result.Succeeded()) {
            DropCompositionOffsets(trak, dropped);
        }
    }
    return result;
}

// Writes the track's current lists into the tables of its 'stbl', each within the room it already
// has. The lists must be shortened beforehand, as nothing is cut here. The 'stts' is required; the
// other tables are skipped when absent, and sync samples are written for video alone.
KTAVResult MP4HelperTrimming::TrimTrakAtom(MP4_ATOM_POINTER trak, MP4Track& track) {
    if (!trak) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    CNoxThreadMutexLocker lock(track.fMutex);
    // This starting value is what the caller gets when the 'stbl' or the 'stts' is missing.
    KTAVResult result(KTAVResult::ErrUnknown);
    MP4_ATOM_POINTER stbl = MP4Helper::FindStblAtom(trak);
    if (!stbl) {
        return result;
    }
    const uint8_t* end = stbl + MP4Helper::GetAtomSize(stbl);
    const MP4SampleTables& t = track.fTables;
    MP4_ATOM_POINTER stts = MP4Helper::FindChildAtom(stbl, "stts");
    MP4_ATOM_POINTER stss = track.GetTrackKind() == 1 ? MP4Helper::FindChildAtom(stbl, "stss") : nullptr;
    MP4_ATOM_POINTER stsc = MP4Helper::FindChildAtom(stbl, "stsc");
    MP4_ATOM_POINTER stsz = MP4Helper::FindChildAtom(stbl, "stsz");
    MP4_ATOM_POINTER stco = MP4Helper::FindChildAtom(stbl, "stco");
    if (!stco) {
        stco = MP4Helper::FindChildAtom(stbl, "co64");
    }
    // Rooms are taken before any table is rewritten: a shrunk table's new
    // 'free' must not count twice.
    const uint32_t sttsRoom = RoomOf(stts, end);
    const uint32_t stssRoom = RoomOf(stss, end);
    const uint32_t stscRoom = RoomOf(stsc, end);
    const uint32_t stszRoom = RoomOf(stsz, end);
    const uint32_t stcoRoom = RoomOf(stco, end);
    // The chunk map goes in expanded, one entry per chunk. An 'stsc' with no
    // 'free' behind it (a file of another writer) has only its own bytes:
    // there it is written as runs, which fit where the expanded map would
    // overrun the next atom.
    const bool stscHasRoom = stsc && MP4Helper::GetAtomSizeWithFree(stsc, end) != 0;
    // An 'stsc' has a 16-byte head and 12 bytes per entry, so 1000 chunks need 12016 bytes
    // expanded but 40 as two runs. chunkMap is a reference to one of the two lists, so runs has to
    // live as long as the passes below.
    const std::deque<MP4StscEntry> runs = stscHasRoom ? std::deque<MP4StscEntry>{} : CompactChunkMap(t.fChunkMap);
    const std::deque<MP4StscEntry>& chunkMap = stscHasRoom ? t.fChunkMap : runs;
    for (int pass = 0; pass < 2; ++pass) {
        // The first pass asks each table whether its list fits, the second writes. A table that is
        // too small thus ends the method before others have been rewritten, which would leave
        // tables that disagree about the samples.
        const bool sizeOnly = pass == 0;
        if (!stts) {
            return result;
        }
        result = CSttsAtom::SetDeltaList(stts, t.fTimeToSample, sttsRoom, sizeOnly);
        result.LogIfFailed("%s CSttsAtom::SetDeltaList()", kTrakSignature);
        if (!result.Succeeded()) return result;
        if (stss) {
            result = CStssAtom::SetSyncSampleList(stss, t.fSyncSamples, stssRoom, sizeOnly);
            result.LogIfFailed("%s CStssAtom::SetSyncSampleList()", kTrakSignature);
            if (!result.Succeeded()) return result;
        }
        if (stsc) {
            result = CStscAtom::SetItemList(stsc, chunkMap, stscRoom, sizeOnly);
            result.LogIfFailed("%s CStscAtom::SetItemList()", kTrakSignature);
            if (!result.Succeeded()) return result;
        }
        if (stsz) {
            result = CStszAtom::SetSampleSizeList(stsz, t.fSampleSizes, stszRoom, sizeOnly);
            result.LogIfFailed("%s CStszAtom::SetSampleSizeList()", kTrakSignature);
            if (!result.Succeeded()) return result;
        }
        if (stco) {
            result = CStcoAtom::SetChunkOffsetList(stco, t.fChunks, stcoRoom, sizeOnly);
            result.LogIfFailed("%s CStcoAtom::SetChunkOffsetList()", kTrakSignature);
            if (!result.Succeeded()) return result;
        }
    }
    return result;
}

// Brings the file in line with the lists of both tracks and, if mdatPayloadSize is not negative,
// with the final media size. A track without samples keeps its trak as it is. The 'moov' is
// written only when each trimmed track succeeded, and the first error is the one returned.
KTAVResult MP4HelperTrimming::TrimAtomSizes(const KTAVFileInterfacePtr& file, MP4TrackMux& video, MP4TrackMux& audio,
                                            int64_t mdatPayloadSize) {
    if (!file) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    FilePositionGuard guard(file.get());
    KTAVResult result(KTAVResult::Ok);
    int64_t moovPosition = 0;
    uint64_t moovSize = 0;
    uint8_t* moov = MP4Helper::ReadMoovAtom(file, &moovPosition, &moovSize);
    if (!moov) {
        KTAVAssertionFailed();
        result = KTAVResult(KTAVResult::ErrUnknown, "no 'moov' could be read");
    } else {
        // ReadMoovAtom hands over a buffer that is released with free, so the owner covers the
        // ways out of this block.
        std::unique_ptr<uint8_t, decltype(&std::free)> owner(moov, &std::free);
        MP4TrackMux* tracks[2] = {&video, &audio};
        for (MP4TrackMux* track : tracks) {
            bool hasSamples = false;
            {
                CNoxThreadMutexLocker lock(track->fMutex);
                hasSamples = !track->fTables.fSampleSizes.empty();
            }
            if (!hasSamples) {
                continue;
            }
            MP4_ATOM_POINTER trak = MP4Helper::FindTrakAtom(moov, track->GetTrackKind() == 1);
            KTAVResult r = trak ? TrimTrakAtom(trak, *track) : KTAVResult(KTAVResult::ErrUnknown);
            r.LogIfFailed("%s MP4HelperTrimming::TrimTrakAtom()", kSizesSignature);
            if (!r.Succeeded() && result.Succeeded()) {
                result = r;
            }
        }
        if (result.Succeeded()) {
            result = MP4Helper::UpdateAtomInFile(file, moov, moovSize, moovPosition);
            result.LogIfFailed("%s MP4Helper::UpdateAtomInFile", kSizesSignature);
        }
    }
    // The header is corrected even if the 'moov' part failed; result then still carries the
    // earlier error. A file in which no 'mdat' is found passes without an error from this step.
    if (mdatPayloadSize >= 0) {
        int64_t mdatSize = 0;
        int64_t mdatPosition = MP4Helper::GetPositionOfAtom(file, CQtAtom::MakeType("mdat", false), &mdatSize);
        if (mdatPosition >= 0) {
            KTAVResult r(KTAVResult::Ok);
            uint8_t header[16];
            uint8_t current[16] = {};
            file->ReadAt(mdatPosition, current, 16, false);
            // A 32-bit size field of 1 means that the real size follows the type as 64 bits,
            // making the header 16 bytes long. The buffer starts zeroed, so bytes that were not
            // read cannot look like that mark.
            const bool currentLarge = CQtAtom::ReadUInt32(current) == 1;
            CMdatAtom mdat(static_cast<uint64_t>(mdatPayloadSize));
            uint8_t* bytes = nullptr;
            uint32_t size = 0;
            r = mdat.Serialize(&bytes, &size);
            r.LogIfFailed("%s mdatAtom.GetData", kSizesSignature);
            if (r.Succeeded()) {
                std::copy(bytes, bytes + size, header);
                mdat.FreeBuffer(bytes);
                // A 16-byte header fits only over a 16-byte one; over an
                // 8-byte header it would overwrite the first media bytes.
                if (size == 16 && !currentLarge) {
                    // The header cannot be widened by moving the media, because the chunk offsets
                    // are positions in the file. The old header therefore stays and the error is
                    // reported.
                    r = KTAVResult(KTAVResult::ErrInsufficientMemory,
                                   "payload of %lld bytes needs a 64-bit 'mdat' header",
                                   static_cast<long long>(mdatPayloadSize));
                } else if (size == 8 && currentLarge) {
                    // Keep the 16-byte form: size field 1 and the 64-bit size.
                    CQtAtom::WriteUInt32(header, 1);
                    CQtAtom::WriteUInt32(header + 4, CQtAtom::MakeType("mdat", false));
                    // The size includes the header: a payload of 1000 bytes is stored as 1016. An
                    // 8-byte header with size 1008 would end the atom 8 bytes before the media
                    // does, since the media still starts 16 bytes in.
                    CQtAtom::WriteUInt64(header + 8, static_cast<uint64_t>(mdatPayloadSize) + 16);
                    size = 16;
                }
            }
            if (r.Succeeded()) {
                r = MP4Helper::UpdateAtomInFile(file, header, size, mdatPosition);
                r.LogIfFailed("%s Write()", kSizesSignature);
            }
            if (!r.Succeeded() && result.Succeeded()) {
                result = r;
            }
        }
    }
    return result;
}

}  // namespace KTAV_MP4
