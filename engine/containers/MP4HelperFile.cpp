// MP4Helper: atoms in files, track loading, in-place rewrites and the user
// data of a finished recording.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/containers/CFreeAtom.h"
#include "engine/containers/CUdtaAtom.h"
#include "engine/containers/FilePositionGuard.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4RecordingRecovery.h"
#include "engine/containers/MP4PendingWrite.h"
#include "engine/containers/MP4FileFactory.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace KTAV_MP4 {

namespace {

// Runs a reader over a copy of the file's 'moov'; ErrNullPointer without a
// file or a 'moov' to copy.
template <class Reader>
KTAVResult ReadFromMoov(const KTAVFileInterfacePtr& file, Reader read) {
    if (!file) {
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    // ReadMoovAtom hands out malloc memory, so the deleter is std::free. The buffer goes away when
    // this function returns: a reader must copy out what it needs and keep no pointer into the
    // atom.
    std::unique_ptr<uint8_t, decltype(&std::free)> moov(MP4Helper::ReadMoovAtom(file), &std::free);
    if (!moov) {
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    return read(moov.get());
}

// The runs of `bytes` that differ from what the file holds at `position`
// (nearer than 64 bytes to each other they are one run), the file read a
// window at a time: a 'moov' with its reserved room is a megabyte and more.
// False when the file cannot give those bytes.
bool FindChangedRuns(const KTAVFileInterfacePtr& file, const uint8_t* bytes, uint64_t size, int64_t position,
                     std::vector<MP4PendingWrite::Run>& runs) {
    constexpr uint64_t kJoin = 64;
    constexpr uint64_t kWindow = 65536;
    // With a size of 0 the window is empty and the loop never runs, so the result is true with no
    // runs, which UpdateAtomInFile takes as nothing to write.
    std::vector<uint8_t> window(static_cast<size_t>(std::min(size, kWindow)));
    bool open = false;
    uint64_t start = 0;
    uint64_t last = 0;
    for (uint64_t at = 0; at < size; at += kWindow) {
        const size_t n = static_cast<size_t>(std::min(kWindow, size - at));
        if (file->ReadAt(position + static_cast<int64_t>(at), window.data(), n, false).GetCode() != KTAVResult::Ok) {
            return false;
        }
        const uint8_t* wanted = bytes + at;
        // This shortcut holds only while no run is open. An open run has to enter the loop below
        // even when the window is equal, because that is where it gets closed.
        if (!open && std::memcmp(wanted, window.data(), n) == 0) continue;
        for (size_t k = 0; k < n;) {
            // An equal stretch of kJoin bytes is passed whole; it ends any run.
            if (n - k >= kJoin && std::memcmp(wanted + k, window.data() + k, kJoin) == 0) {
                // Bytes 100 and 130 differing give one run: the 64 bytes after 100 still contain
                // 130, so the run goes on, and the equal stretch from 131 closes it with start 100
                // and length 130 + 1 - 100 = 31.
                if (open) runs.push_back({static_cast<uint64_t>(position) + start, bytes + start, last + 1 - start});
                open = false;
                k += kJoin;
                continue;
            }
            const uint64_t i = at + k;
            if (wanted[k] != window[k]) {
                if (!open) start = i;
                open = true;
                last = i;
            } else if (open && i - last >= kJoin) {
                // Reached when a window boundary kept the stretch test from seeing the gap. With
                // differences at 65480 and 65595, only 55 bytes of the window are left at 65481,
                // and the stretch at 65536 contains the second difference; the byte count closes
                // the run at 65544, 64 past the last difference.
                runs.push_back({static_cast<uint64_t>(position) + start, bytes + start, last + 1 - start});
                open = false;
            }
            ++k;
        }
    }
    // A run that reaches the end of the data has no equal stretch behind it to close it. Runs
    // point into the caller's bytes instead of copying them, so that buffer must outlive the
    // vector.
    if (open) runs.push_back({static_cast<uint64_t>(position) + start, bytes + start, last + 1 - start});
    return true;
}

}  // namespace

// Steps from one top-level atom to the next by their sizes and returns the offset of the first one
// of the type, or -1. Atoms nested in others are not seen. With a 24-byte atom at 0 and the wanted
// one behind it, the second turn returns 24. The size is set only when the atom is found.
int64_t MP4Helper::GetPositionOfAtom(const KTAVFileInterfacePtr& file, MP4_ATOM_TYPE type, int64_t* size) {
    if (!file) {
        return -1;
    }
    FilePositionGuard guard(file.get());
    int64_t offset = 0;
    uint8_t header[16] = {};
    while (true) {
        // Sixteen bytes cover the long header form, but an atom of 8 bytes at the very end of the
        // file has fewer to give, hence the second try with 8. Running past the last atom fails
        // both reads, which is how a search without a match ends.
        if (!file->ReadAt(offset, header, 16, false).Succeeded() &&
            !file->ReadAt(offset, header, 8, false).Succeeded()) {
            KTAVResult(KTAVResult::ErrNotFound)
                .LogIfFailed("%s ReadFromPos()", "static int64_t KTAV_MP4::MP4Helper::GetPositionOfAtom()");
            return -1;
        }
        uint64_t atomSize = CQtAtom::ReadUInt32(header);
        uint64_t headerSize = 8;
        if (atomSize == 1) {
            atomSize = CQtAtom::ReadUInt64(header + 8);
            headerSize = 16;  // a 64-bit size never covers less than its own header
        }
        MP4_ATOM_TYPE atomType = CQtAtom::ReadUInt32(header + 4);
        // A size below the header's would place the next atom inside this one, and a size of 0
        // would leave the offset where it is and loop forever.
        if (atomSize < headerSize || atomType == 0) {
            KTAVAssertionFailed();
            return -1;
        }
        if (atomType == type) {
            if (size) {
                *size = static_cast<int64_t>(atomSize);
            }
            return offset;
        }
        // Checked before the addition, since a damaged 64-bit size could overflow the signed
        // offset.
        if (atomSize > static_cast<uint64_t>(INT64_MAX - offset)) {
            return -1;
        }
        offset += static_cast<int64_t>(atomSize);
    }
}

// Returns the whole atom, header included, in a malloc buffer that the caller releases with
// std::free, or null. Position and size are written only on success, so after a null they hold
// what they held before.
uint8_t* MP4Helper::ReadMoovAtom(const KTAVFileInterfacePtr& file, int64_t* position, uint64_t* size) {
    // While a pending write exists the 'moov' may be partly old and partly new, so it is not
    // handed out until RecoverMP4 has dealt with it.
    if (!file || MP4PendingWrite::Exists(file->GetPath())) {
        return nullptr;
    }
    int64_t moovSize = 0;
    int64_t moovPosition = GetPositionOfAtom(file, CQtAtom::MakeType("moov", false), &moovSize);
    int64_t fileSize = 0;
    if (moovPosition < 0 || !file->GetSize(&fileSize).Succeeded()) {
        return nullptr;
    }
    // An atom size above INT64_MAX arrives here as a negative number and fails the first test. The
    // second subtracts from the file size instead of adding to the position, so it cannot
    // overflow, and it rejects a 'moov' that the file does not hold completely.
    if (moovSize < 8 || moovSize > fileSize - moovPosition || static_cast<uint64_t>(moovSize) > kMaxMoovSize) {
        return nullptr;
    }
    uint8_t* moov = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(moovSize)));
    if (!moov) {
        return nullptr;
    }
    FilePositionGuard guard(file.get());
    if (file->ReadAt(moovPosition, moov, static_cast<size_t>(moovSize), false).GetCode() != KTAVResult::Ok) {
        std::free(moov);
        return nullptr;
    }
    if (position) {
        *position = moovPosition;
    }
    if (size) {
        *size = static_cast<uint64_t>(moovSize);
    }
    return moov;
}

// Overwrites an atom in place: find the changed runs, journal them, write them, then finish the
// journal. Nothing behind the atom is moved, so the bytes must fill exactly the room the old atom
// has. A negative position looks the atom up by the type in its own header, which works for
// top-level atoms only.
KTAVResult MP4Helper::UpdateAtomInFile(const KTAVFileInterfacePtr& file, const uint8_t* bytes, uint64_t size,
                                       int64_t position) {
    if (!file || !bytes) {
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    FilePositionGuard guard(file.get());
    if (position < 0) {
        position = GetPositionOfAtom(file, GetAtomType(bytes));
        if (position < 0) {
            return KTAVResult(KTAVResult::ErrNotFound);
        }
    }
    // Only the runs that differ from what the file holds are journaled and
    // written: a refresh of a long recording's tables changes a few entries
    // at their ends, not the whole 'moov'.
    std::vector<MP4PendingWrite::Run> runs;
    if (FindChangedRuns(file, bytes, size, position, runs)) {
        if (runs.empty()) {
            return KTAVResult(KTAVResult::Ok);
        }
    } else {
        // The comparison may have collected some runs before it failed; assign drops them and puts
        // the whole atom in as a single run.
        runs.assign(1, {static_cast<uint64_t>(position), bytes, size});
    }
    const std::string path = file->GetPath();
    // The journal is located by the file's path, so a file without one is written directly.
    const bool journal = !path.empty();
    if (journal) {
        // Stored before the first byte changes: if this fails, the file is still as it was, and if
        // a later write fails, the journal holds what is needed to deal with it.
        KTAVResult stored = MP4PendingWrite::Store(path, runs);
        if (!stored.Succeeded()) {
            return stored;
        }
    }
    KTAVResult result(KTAVResult::Ok);
    for (const MP4PendingWrite::Run& run : runs) {
        result = file->Seek(static_cast<int64_t>(run.position), 0);
        if (result.Succeeded()) {
            result = file->Write(run.bytes, static_cast<size_t>(run.size), nullptr);
        }
        if (!result.Succeeded()) break;
    }
    // Seeking pushes the stream's buffer to the file before it is synced.
    file->Seek(0, 1);
    if (result.Succeeded() && journal) {
        result = MP4PendingWrite::Finish(path);
    }
    // A failed rewrite leaves its journal for RecoverMP4.
    return result;
}

// Writes without a journal and leaves the file position behind the atom, so calls with a negative
// position append one atom after another.
KTAVResult MP4Helper::WriteAtomAt(const KTAVFileInterfacePtr& file, CQtAtom& atom, int64_t position) {
    if (!file) {
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    KTAVResult result = atom.Serialize(&bytes, &size);
    if (!result.Succeeded()) {
        return result;
    }
    if (position >= 0) {
        result = file->Seek(position, 0);
    }
    if (result.Succeeded()) {
        result = file->Write(bytes, size, nullptr);
    }
    atom.FreeBuffer(bytes);
    return result;
}

KTAVResult MP4Helper::RecoverMP4(const std::string& path) {
    KTAVResult result = MP4PendingWrite::Recover(path);
    if (!result.Succeeded()) return result;
    // A recording cut off before its 'moov' is finished from its sample log.
    KTAVResult finished = MP4RecordingRecovery::Recover(path);
    // No recording to finish is not an outcome of its own, so the result of the pending write is
    // reported instead.
    if (finished.GetCode() == KTAVResult::OkNoDataChanged) return result;
    return finished;
}

bool MP4Helper::HasPendingWrite(const std::string& path) { return MP4PendingWrite::Exists(path); }

std::string MP4Helper::GetPendingPath(const std::string& path) { return MP4PendingWrite::GetPendingPath(path); }

KTAVResult MP4Helper::GetDuration(const KTAVFileInterfacePtr& file, double& seconds) {
    return ReadFromMoov(file, [&seconds](MP4_ATOM_POINTER moov) { return GetMovieDuration(moov, seconds); });
}

KTAVResult MP4Helper::GetVideoSize(const KTAVFileInterfacePtr& file, int32_t& width, int32_t& height) {
    return ReadFromMoov(file, [&width, &height](MP4_ATOM_POINTER moov) { return GetVideoSize(moov, width, height); });
}

KTAVResult MP4Helper::GetSampleRate(const KTAVFileInterfacePtr& file, double& rate, bool video) {
    return ReadFromMoov(file, [&rate, video](MP4_ATOM_POINTER moov) { return GetSampleRate(moov, rate, video); });
}

// The tracks own the 'moov' buffer. A second call frees the previous one, so pointers into it must
// not be kept across calls.
KTAVResult MP4Helper::GetTrackListFromStblAtom(const KTAVFileInterfacePtr& file, MP4FileTracks& tracks) {
    std::free(tracks.fMoovBuffer);
    tracks.fMoovBuffer = ReadMoovAtom(file, &tracks.fMoovPosition, &tracks.fMoovSize);
    if (!tracks.fMoovBuffer) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrUnknown, "no 'moov' could be read");
    }
    int64_t fileSize = -1;
    file->GetSize(&fileSize);
    KTAVResult result(KTAVResult::Ok);
    MP4_ATOM_POINTER traks[2] = {nullptr, nullptr};
    int count = 0;
    if (MP4_ATOM_POINTER video = FindTrakAtom(tracks.fMoovBuffer, true)) {
        traks[count] = video;
        tracks.fTracks[count++].SetTrackKind(1);
    }
    // Slots are filled without gaps: with both tracks video is 0 and audio is 1, but a file with
    // sound only has its audio in slot 0. Tell tracks apart by their kind, not by index.
    if (MP4_ATOM_POINTER audio = FindTrakAtom(tracks.fMoovBuffer, false)) {
        traks[count] = audio;
        tracks.fTracks[count++].SetTrackKind(2);
    }
    for (int i = 0; i < count; ++i) {
        MP4TrackMux& track = tracks.fTracks[i];
        MP4_ATOM_POINTER stbl = FindStblAtom(traks[i]);
        if (!stbl) {
            continue;
        }
        result = ReadTablesFromStbl(stbl, track, fileSize);
        if (result.Succeeded()) {
            result = track.ValidateTables(fileSize);
        }
        if (!result.Succeeded()) {
            // Tables that fail their checks are not kept for a cursor to walk.
            CNoxThreadMutexLocker lock(track.fMutex);
            track.fTables = MP4SampleTables();
            track.ResetPosition();
            result.LogIfFailed("MP4Helper::GetTrackListFromStblAtom() - Couldn't read tables from 'stbl' atom");
            break;
        }
        double rate = 0;
        result = GetSampleRate(tracks.fMoovBuffer, rate, track.GetTrackKind() == 1);
        if (!result.Succeeded()) {
            continue;
        }
        track.ComputeChunkStartTimes(KTAVDuration::OneSecond() / rate);
        result = track.ResetPosition();
    }
    if (!result.Succeeded()) {
        KTAVAssertionFailed();
    }
    return result;
}

KTAVResult MP4Helper::UpdateUdtaAtom(const KTAVFileInterfacePtr& file, const KTAVUTF8String& coverImagePath,
                                     bool hasVideo, bool hasAudio) {
    // 'udta' is found by walking the 'moov', whatever its tracks: a position
    // summed from the flags lands inside another atom (and overwrites it)
    // when a track the flags name was never written.
    (void)hasVideo;
    (void)hasAudio;
    int64_t moovPosition = 0;
    uint8_t* moov = ReadMoovAtom(file, &moovPosition);
    if (!moov) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::Ok);
    }
    std::unique_ptr<uint8_t, decltype(&std::free)> owner(moov, &std::free);
    MP4_ATOM_POINTER oldUdta = FindChildAtom(moov, "udta");
    if (!oldUdta) {
        return KTAVResult(KTAVResult::ErrNullPointer, "no 'udta' in the 'moov'");
    }
    const uint64_t oldSize = GetAtomSize(oldUdta);
    // The child pointer lies inside the buffer, so its distance from the start is also its
    // distance in the file: a 'moov' at 4096 with 'udta' 900 bytes in gives 4996.
    const int64_t position = moovPosition + (oldUdta - moov);

    CUdtaAtom udta;
    KTAVResult result = BuildUdtaAtom(&udta, coverImagePath, 5120);
    if (!result.Succeeded()) {
        return result;
    }
    // The 8 bytes are the header of the 'free' child, which is always added. An old size of 8000
    // and a new one of 5000 leave a filler body of 2992, and 5000 + 8 + 2992 is 8000 again. An
    // equal size is refused, as it has no room for that header.
    if (oldSize < uint64_t{udta.GetTotalSize()} + 8 || oldSize > 0xFFFFFFFFull) {
        return KTAVResult(KTAVResult::ErrInsufficientMemory, "'udta' needs %u bytes, has %llu", udta.GetTotalSize(),
                          static_cast<unsigned long long>(oldSize));
    }
    // The new 'udta' keeps the old one's size: a 'free' child fills the rest.
    CFreeAtom rest(static_cast<uint32_t>(oldSize - udta.GetTotalSize() - 8));
    result = udta.AddChild(&rest);
    if (!result.Succeeded()) {
        result.LogIfFailed("%s udtaAtom.AddChild()", "static KTAVResult KTAV_MP4::MP4Helper::UpdateUdtaAtom()");
        return result;
    }
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    result = udta.Serialize(&bytes, &size);
    if (!result.Succeeded()) {
        return result;
    }
    // The position is passed because 'udta' sits inside 'moov', where a lookup by type would not
    // find it. The buffer is freed only afterwards, since the runs point into it.
    result = UpdateAtomInFile(file, bytes, size, position);
    udta.FreeBuffer(bytes);
    return result;
}

// Recovery comes first because a pending write would make the duration unreadable. A file whose
// duration cannot be read is kept, and one ending exactly at the limit is kept too. Ok means the
// duration was read, not that the file was deleted.
KTAVResult MP4Helper::DeleteIfEndsBefore(const std::string& path, KTAVTimestamp start, KTAVTimestamp limit) {
    RecoverMP4(path);
    KTAVFileInterfacePtr file = MP4FileFactory::Create();
    KTAVResult result = file->Open(path, true);
    double seconds = 0;
    if (result.Succeeded()) {
        result = GetDuration(file, seconds);
    }
    file->Close();
    if (!result.Succeeded()) {
        KTAVAssertionFailed();
        return result;
    }
    KTAVTimestamp end = start + KTAVDuration(KTAVScaleDuration(KTAVDuration::OneSecond().GetMicroseconds(), seconds));
    if (end < limit) {
        NoxFile_Delete(path);
    }
    return result;
}

}  // namespace KTAV_MP4
