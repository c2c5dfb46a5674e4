// MP4Helper: trimming a finished recording.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "engine/containers/CElstAtom.h"
#include "engine/containers/CMvhdAtom.h"
#include "engine/containers/CTkhdAtom.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4HelperTrimming.h"
#include "engine/containers/MP4FileFactory.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace KTAV_MP4 {

namespace {

// Finishes (or drops) an earlier rewrite that was cut off, then opens the
// file for writing and reads its tracks; the file is closed again on failure.
KTAVResult OpenForTrimming(const std::string& path, KTAVFileInterfacePtr& file, MP4FileTracks& tracks) {
    KTAVResult result = MP4Helper::RecoverMP4(path);
    if (!result.Succeeded()) {
        return result;
    }
    file = MP4FileFactory::Create();
    result = file->Open(path, true);
    if (!result.Succeeded()) {
        result.LogIfFailed("#### TRIM: Could not open file for writing <%s>", path.c_str());
        return result;
    }
    result = MP4Helper::GetTrackListFromStblAtom(file, tracks);
    if (!result.Succeeded()) {
        file->Close();
    }
    return result;
}

}  // namespace

// Without inPlace the work goes to TrimByRemux and the other arguments are not used. In place, the
// sound and video tracks are cut in the moov buffer, which goes to the file once at the end, and
// only if no track failed. cutTime is one object passed by reference to each track in turn, so
// what one call leaves in it is what the next track gets.
KTAVResult MP4Helper::TrimMP4(const std::string& path, bool inPlace, bool durationsOnly, KTAVDuration& cutTime,
                              KTAVDuration& unused) {
    if (!NoxFile_Exists(path)) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrUnknown, "no file at %s", path.c_str());
    }
    if (!inPlace) {
        KTAVResult result = TrimByRemux(path);
        if (!result.Succeeded()) {
            result.LogIfFailed("#### TRIM: Remux FAILED <%s>", path.c_str());
            KTAVAssertionFailed();
        }
        return result;
    }
    KTAVFileInterfacePtr file;
    MP4FileTracks tracks;
    KTAVResult result = OpenForTrimming(path, file, tracks);
    if (!result.Succeeded()) {
        return result;
    }
    // Sound sets the movie duration only while no video track has come before it, whereas a video
    // track sets it in any case. With sound first and video second, the video's length therefore
    // still wins.
    bool videoSeen = false;
    KTAVResult first(KTAVResult::Ok);
    for (MP4TrackMux& track : tracks.fTracks) {
        KTAVResult r(KTAVResult::Ok);
        if (track.GetTrackKind() == 2) {
            r = MP4HelperTrimming::TrimTrackDurationAudio(tracks.fMoovBuffer, track, durationsOnly, cutTime, unused,
                                                          !videoSeen);
        } else if (track.GetTrackKind() == 1) {
            videoSeen = true;
            r = MP4HelperTrimming::TrimTrackDurationVideo(tracks.fMoovBuffer, track, durationsOnly, cutTime, unused);
        } else {
            continue;
        }
        // The loop goes on after a failure but keeps the first error, so a later success cannot
        // hide it.
        if (!r.Succeeded() && first.Succeeded()) {
            first = r;
        }
    }
    if (first.Succeeded()) {
        first = UpdateAtomInFile(file, tracks.fMoovBuffer, tracks.fMoovSize, tracks.fMoovPosition);
    }
    file->Close();
    return first;
}

}  // namespace KTAV_MP4

// The presentation-exact cut, the edit lists and their room.

namespace KTAV_MP4 {

namespace {

constexpr uint32_t kEditBox = CElstAtom::kEditBoxSize;

// Returns 0 when the 'mdhd' is absent or too short for the field. Version 0 has two 32-bit times
// before it, so it lies at 8 + 4 + 4 + 4 = 20; version 1 has two 64-bit times, which puts it at 8
// + 4 + 8 + 8 = 28.
uint32_t TrackMediaTimeScale(MP4_ATOM_POINTER trak) {
    const uint8_t* mdhd = MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(trak, "mdia"), "mdhd");
    if (!mdhd || MP4Helper::GetAtomSize(mdhd) < 24) return 0;
    if (CQtAtom::ReadUInt8(mdhd + 8) == 1) return MP4Helper::GetAtomSize(mdhd) >= 32 ? CQtAtom::ReadUInt32(mdhd + 28) : 0;
    return CQtAtom::ReadUInt32(mdhd + 20);
}

// The composition offset of the track's first sample (its presentation
// time past its decoding time), 0 without a 'ctts'.
int64_t FirstCompositionOffset(MP4_ATOM_POINTER trak) {
    const uint8_t* ctts = MP4Helper::FindChildAtom(MP4Helper::FindStblAtom(trak), "ctts");
    if (!ctts || MP4Helper::GetAtomSize(ctts) < 24 || CQtAtom::ReadUInt32(ctts + 12) == 0) return 0;
    const uint32_t offset = CQtAtom::ReadUInt32(ctts + 20);
    // Version 1 offsets are signed and version 0 offsets unsigned: 0xFFFFFFFF is -1 in the first
    // and 4294967295 in the second.
    return CQtAtom::ReadUInt8(ctts + 8) == 1 ? static_cast<int32_t>(offset) : static_cast<int64_t>(offset);
}

void WriteEditBox(uint8_t* at, uint32_t segmentDuration, uint32_t mediaTime) {
    CQtAtom::WriteUInt32(at, kEditBox);
    std::memcpy(at + 4, "edts", 4);
    CQtAtom::WriteUInt32(at + 8, kEditBox - 8);
    std::memcpy(at + 12, "elst", 4);
    uint32_t written = 0;
    CElstAtom(segmentDuration, mediaTime).WritePayload(at + 16, &written);
}

// A 'free' child of the 'stbl' that can give up the bytes of an 'edts':
// exactly that size, or enough to leave a valid 'free' behind.
uint8_t* EditRoom(MP4_ATOM_POINTER stbl) {
    if (!stbl) return nullptr;
    for (int i = 0; i < 100; ++i) {
        uint8_t* child = MP4Helper::GetChildAtom(stbl, i);
        if (!child) break;
        const uint64_t size = MP4Helper::GetAtomSize(child);
        if (std::memcmp(child + 4, "free", 4) == 0 && CQtAtom::ReadUInt32(child) == size &&
            (size == kEditBox || size >= kEditBox + 8)) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

// Adds the edit list without changing the size of the 'moov', so nothing behind it in the file has
// to move. An 'edts' of the same size is overwritten; otherwise the bytes come from a 'free' in
// the 'stbl'. With apply false the answer is the same but no byte changes. After an applied
// insert, pointers into the trak taken earlier may be stale.
bool MP4Helper::InsertEditList(MP4_ATOM_POINTER moov, bool video, uint32_t segmentDuration, uint32_t mediaTime,
                               bool apply) {
    uint8_t* trak = FindTrakAtom(moov, video);
    uint8_t* tkhd = FindChildAtom(trak, "tkhd");
    if (!trak || !tkhd) return false;
    if (uint8_t* edts = FindChildAtom(trak, "edts")) {
        if (GetAtomSize(edts) != kEditBox) return false;
        if (apply) WriteEditBox(edts, segmentDuration, mediaTime);
        return true;
    }
    uint8_t* mdia = FindChildAtom(trak, "mdia");
    uint8_t* minf = FindChildAtom(mdia, "minf");
    uint8_t* stbl = FindChildAtom(minf, "stbl");
    uint8_t* room = EditRoom(stbl);
    uint8_t* at = tkhd + GetAtomSize(tkhd);
    // The containers between must have plain 32-bit sizes to shrink.
    if (!room || room <= at || mdia < at || CQtAtom::ReadUInt32(mdia) < 8 || CQtAtom::ReadUInt32(minf) < 8 ||
        CQtAtom::ReadUInt32(stbl) < 8) {
        return false;
    }
    if (!apply) return true;
    // The size and the offsets are taken before the move, which overwrites the header of the
    // 'free' and shifts the containers away from their old pointers.
    const uint32_t roomSize = CQtAtom::ReadUInt32(room);
    const size_t mdiaAt = static_cast<size_t>(mdia - at);
    const size_t minfAt = static_cast<size_t>(minf - at);
    const size_t stblAt = static_cast<size_t>(stbl - at);
    // Everything from behind the 'tkhd' up to the 'free' moves on by the
    // edit box; the 'free' gives up as many bytes, so the 'trak' keeps its
    // size and the containers holding the 'free' shrink by them.
    std::memmove(at + kEditBox, at, static_cast<size_t>(room - at));
    // Of a 'free' of kEditBox + 20 bytes, 20 remain as a smaller 'free' behind the moved data; an
    // exact fit is used up whole. The trak gains kEditBox through the new box and loses as much
    // from the 'mdia'.
    if (roomSize > kEditBox) CQtAtom::WriteFreeAtomHeader(room + kEditBox, roomSize - kEditBox);
    WriteEditBox(at, segmentDuration, mediaTime);
    for (const size_t offset : {mdiaAt, minfAt, stblAt}) {
        uint8_t* atom = at + kEditBox + offset;
        CQtAtom::WriteUInt32(atom, CQtAtom::ReadUInt32(atom) - kEditBox);
    }
    return true;
}

// Gives the first edit in microseconds. The two values count in different scales: media time 48000
// at a media scale of 48000 gives mediaStart 1000000, while segment 1500 at a movie scale of 1000
// gives duration 1500000. When it returns false, neither output has been written.
bool MP4Helper::GetTrackEdit(MP4_ATOM_POINTER moov, bool video, int64_t& mediaStart, int64_t& duration) {
    uint8_t* trak = FindTrakAtom(moov, video);
    const uint8_t* elst = FindChildAtom(FindChildAtom(trak, "edts"), "elst");
    const uint8_t* mvhd = FindChildAtom(moov, "mvhd");
    const uint32_t mediaScale = TrackMediaTimeScale(trak);
    const uint32_t movieScale = mvhd ? CMvhdAtom::GetTimeScale(mvhd) : 0;
    uint64_t segment = 0;
    int64_t time = 0;
    uint64_t empty = 0;
    if (!elst || mediaScale == 0 || movieScale == 0 || !CElstAtom::ReadFirstEdit(elst, segment, time, empty)) {
        return false;
    }
    mediaStart = static_cast<int64_t>(std::llround(static_cast<double>(time) * 1e6 / mediaScale));
    duration = static_cast<int64_t>(std::llround(static_cast<double>(segment) * 1e6 / movieScale));
    return true;
}

// Works in two steps: the tables lose what can be cut at a key picture or a sound chunk, and an
// edit list then hides the media left before start. A negative length means up to the end. If the
// edit lists cannot be placed, TrimMP4 cuts with start alone and length is not applied.
KTAVResult MP4Helper::TrimMP4ToPresentation(const std::string& path, KTAVDuration start, KTAVDuration length) {
    if (!NoxFile_Exists(path)) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrUnknown, "no file at %s", path.c_str());
    }
    KTAVFileInterfacePtr file;
    MP4FileTracks tracks;
    KTAVResult result = OpenForTrimming(path, file, tracks);
    if (!result.Succeeded()) return result;
    uint8_t* moov = tracks.fMoovBuffer;
    const uint8_t* mvhd = FindChildAtom(moov, "mvhd");
    const uint32_t movieScale = mvhd ? CMvhdAtom::GetTimeScale(mvhd) : 0;
    // The tracks are tried with apply false before anything is cut, so the fallback starts from a
    // file not yet changed here. Segment durations count in the movie scale, hence no edits when
    // it is 0.
    bool roomForEdits = movieScale > 0;
    for (MP4TrackMux& track : tracks.fTracks) {
        const int kind = track.GetTrackKind();
        // Edits of another writer (sound priming, say) are not combined with
        // ours: such a file is cut as before.
        if ((kind == 1 || kind == 2) && (FindChildAtom(FindTrakAtom(moov, kind == 1), "edts") ||
                                         !InsertEditList(moov, kind == 1, 0, 0, false))) {
            roomForEdits = false;
        }
    }
    if (!roomForEdits) {
        file->Close();
        KTAVDuration cut = start;
        KTAVDuration unused(0);
        return TrimMP4(path, true, false, cut, unused);
    }

    struct Edit {
        bool video = false;
        double head = 0;       // µs of media before the start
        double presented = 0;  // µs shown
    };
    // Edits are applied after the trims are done, because the trims set the 'tkhd' and 'mvhd'
    // durations from whole samples and the shown length has to replace those values.
    std::vector<Edit> edits;
    const double wanted = static_cast<double>(start.GetMicroseconds());
    bool videoSeen = false;
    KTAVResult first(KTAVResult::Ok);
    for (MP4TrackMux& track : tracks.fTracks) {
        const int kind = track.GetTrackKind();
        if (kind != 1 && kind != 2) continue;
        const bool video = kind == 1;
        double rate = 0;
        if (!GetSampleRate(moov, rate, video).Succeeded() || rate <= 0) {
            first = KTAVResult(KTAVResult::ErrUnknown, "no sample rate for the %s track", video ? "video" : "audio");
            break;
        }
        const double sampleDuration = 1e6 / rate;
        KTAVDuration cut(0);
        KTAVDuration unused(0);
        bool cuts = false;
        {
            CNoxThreadMutexLocker lock(track.fMutex);
            const std::deque<MP4ChunkEntry>& chunks = track.fTables.fChunks;
            if (video) {
                // The key picture at or before the picture shown at the start.
                const size_t count = track.fTables.fSampleSizes.size();
                // The small addend keeps a quotient like 29.9999999 from dropping to 29 when the
                // start lies exactly on picture 30.
                const double at = std::floor(wanted / sampleDuration + 1e-6);
                uint64_t picture = at <= 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(at), count ? count - 1 : 0);
                uint64_t key = picture;
                const std::deque<uint32_t>& sync = track.fTables.fSyncSamples;
                if (!sync.empty()) {
                    // Sync samples count from 1, pictures here from 0. With sync samples 1, 31, 61
                    // and picture 45, the search for 46 stops at 61, the entry before it is 31,
                    // and the key becomes 30. A picture ahead of the first sync sample gets key 0.
                    auto it = std::upper_bound(sync.begin(), sync.end(), static_cast<uint32_t>(picture + 1));
                    key = it == sync.begin() ? 0 : *(it - 1) - 1;
                }
                // Half a picture before the key: the cut passes the pictures
                // before it and stops on it.
                cuts = key > 0;
                // Key 30 at 30 pictures a second gives 1000000 - 16667, about 983333 µs. For key 0
                // the value is negative, but the video trim then runs with durationsOnly set and
                // cut is put back to 0 after it.
                cut = KTAVDuration(static_cast<int64_t>(static_cast<double>(key) * sampleDuration - sampleDuration / 2));
            } else {
                // The chunk that holds the start: the cut passes the chunks
                // that start before the one ahead of it, then that one.
                size_t chunk = 0;
                while (chunk + 1 < chunks.size() && static_cast<double>(chunks[chunk + 1].fStartTime) <= wanted) ++chunk;
                cuts = chunk > 0;
                if (cuts) cut = KTAVDuration(chunks[chunk - 1].fStartTime);
            }
        }
        KTAVResult r = video ? MP4HelperTrimming::TrimTrackDurationVideo(moov, track, !cuts, cut, unused)
                             : MP4HelperTrimming::TrimTrackDurationAudio(moov, track, !cuts, cut, unused, !videoSeen);
        if (!cuts) cut = KTAVDuration(0);
        videoSeen = videoSeen || video;
        if (!r.Succeeded()) {
            first = r;
            break;
        }
        Edit edit;
        edit.video = video;
        // This reads cut as the trim left it: if that is 1000000 and the start is 1200000, the
        // edit has 200000 µs to hide.
        edit.head = std::max(0.0, wanted - static_cast<double>(cut.GetMicroseconds()));
        CNoxThreadMutexLocker lock(track.fMutex);
        // The sample list is already shortened here. 300 pictures left at 30 a second make 10 s;
        // with 0.5 s hidden, 9.5 s can be shown, and a length of 4 s lowers that to 4 s.
        const double media = static_cast<double>(track.fTables.fSampleSizes.size()) * sampleDuration;
        edit.presented = media - edit.head;
        if (length.GetMicroseconds() >= 0)
            edit.presented = std::min(edit.presented, static_cast<double>(length.GetMicroseconds()));
        if (edit.presented <= 0) {
            first = KTAVResult(KTAVResult::ErrInvalidParameter, "the start lies behind the end of %s", path.c_str());
            break;
        }
        edits.push_back(edit);
    }
    if (first.Succeeded()) {
        for (const Edit& edit : edits) {
            uint8_t* trak = FindTrakAtom(moov, edit.video);
            const uint32_t mediaScale = TrackMediaTimeScale(trak);
            const double seconds = edit.presented / 1e6;
            if (uint8_t* tkhd = FindChildAtom(trak, "tkhd")) CTkhdAtom::SetDuration(tkhd, movieScale * seconds);
            if (edit.video || edits.size() == 1) CMvhdAtom::SetDuration(FindChildAtom(moov, "mvhd"), movieScale, seconds);
            // The segment counts in the movie scale, the media time below in the media scale: a
            // head of 500000 µs at 30000 gives 15000, and a composition offset of 2000 makes it
            // 17000. That offset belongs to the first sample left after the cut. A negative sum
            // becomes 0, as the value is passed on unsigned.
            const auto segment = static_cast<uint32_t>(std::llround(movieScale * seconds));
            // The edit starts on the presentation time line, which pictures
            // reordered for decoding shift by their composition offsets.
            const auto mediaTime = static_cast<uint32_t>(std::max<int64_t>(
                std::llround(edit.head * mediaScale / 1e6) + FirstCompositionOffset(trak), 0));
            // The trims have rewritten tables since the trial run, so the room is looked for
            // again; if it is gone, the file stays unwritten.
            if (!InsertEditList(moov, edit.video, segment, mediaTime)) {
                first = KTAVResult(KTAVResult::ErrUnknown, "no room for the edit list");
                break;
            }
        }
    }
    if (first.Succeeded()) first = UpdateAtomInFile(file, tracks.fMoovBuffer, tracks.fMoovSize, tracks.fMoovPosition);
    file->Close();
    return first;
}

}  // namespace KTAV_MP4
