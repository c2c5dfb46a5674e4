/*
 * Keeps a journal beside a file, so that an in-place rewrite that was interrupted can be completed
 * later. Store puts the new bytes and their positions into the ".pending" file and must succeed
 * before the file itself is touched. Finish is called after the rewrite and removes the journal
 * once the file is on disk. Recover replays a journal that is complete and deletes one that is
 * not. At every moment either the file or the journal is whole on disk, which is why the syncs,
 * renames and deletes must keep their order.
 */
#include "engine/containers/MP4PendingWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/containers/CQtAtom.h"
#include "engine/containers/MP4FileFactory.h"
#include "portable-core/base/NoxCrc.h"
#include "portable-core/files/NoxFile.h"

namespace {

// Recover discards a journal that does not start with these bytes, so a change to them makes
// existing journals unusable.
constexpr char kMagic[8] = {'M', 'P', '4', 'P', 'E', 'N', 'D', '2'};
constexpr uint64_t kHeaderSize = 24;  // magic, run count, reserved
constexpr uint64_t kTrailerSize = 4;  // CRC-32

// The length parameter of Crc32Mpeg2 is an int, so large data goes through in pieces of at most 1
// GiB. Each result is the start value of the next piece, which gives the same CRC as one pass over
// the joined bytes.
uint32_t Crc(const uint8_t* data, uint64_t size, uint32_t crc) {
    while (size > 0) {
        int part = static_cast<int>(size > (1u << 30) ? (1u << 30) : size);
        crc = Crc32Mpeg2(data, part, crc);
        data += part;
        size -= static_cast<uint64_t>(part);
    }
    return crc;
}

// Opens the path with the flags and forces its data to disk.
bool Fsync(const char* path, int flags) {
    int fd = ::open(path, flags);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A rename or delete is an entry in the directory, so the directory itself is synced to make it
// last. A bare file name has no directory part and stands for the current one.
bool SyncDirectory(const std::string& path) {
    std::string directory = NoxFile_GetDirectory(path);
    return Fsync(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
}

}  // namespace

std::string MP4PendingWrite::GetPendingPath(const std::string& path) { return path + ".pending"; }

bool MP4PendingWrite::Exists(const std::string& path) { return NoxFile_Exists(GetPendingPath(path)); }

bool MP4PendingWrite::SyncFile(const std::string& path) { return Fsync(path.c_str(), O_RDONLY); }

KTAVResult MP4PendingWrite::Store(const std::string& path, const std::vector<Run>& runs) {
    // Magic and run count, then per run its position, length and bytes, then
    // the CRC-32 of everything before it.
    std::vector<uint8_t> head(kHeaderSize);
    std::memcpy(head.data(), kMagic, sizeof(kMagic));
    // Recover reads exactly this many runs. A journal with one run of 100 bytes has 24 + 16 + 100
    // + 4 = 144 bytes.
    CQtAtom::WriteUInt64(head.data() + 8, runs.size());
    CQtAtom::WriteUInt64(head.data() + 16, 0);
    uint32_t crc = Crc(head.data(), head.size(), 0xFFFFFFFFu);

    const std::string pending = GetPendingPath(path);
    const std::string temporary = pending + ".tmp";
    KTAVFileInterfacePtr file = MP4FileFactory::Create();
    file->Open(temporary, true);  // stores the path for Create
    KTAVResult result = file->Create(true);
    if (result.Succeeded()) {
        result = file->Write(head.data(), head.size(), nullptr);
    }
    for (const Run& run : runs) {
        if (!result.Succeeded()) break;
        if (!run.bytes) {
            result = KTAVResult(KTAVResult::ErrInvalidParameter);
            break;
        }
        uint8_t runHead[16];
        CQtAtom::WriteUInt64(runHead, run.position);
        CQtAtom::WriteUInt64(runHead + 8, run.size);
        // The run's head goes into the CRC before its bytes, the order they have in the file,
        // because Recover checks the journal in a single pass.
        crc = Crc(run.bytes, run.size, Crc(runHead, 16, crc));
        result = file->Write(runHead, 16, nullptr);
        if (result.Succeeded()) {
            result = file->Write(run.bytes, run.size, nullptr);
        }
    }
    uint8_t trailer[kTrailerSize];
    CQtAtom::WriteUInt32(trailer, crc);
    if (result.Succeeded()) {
        result = file->Write(trailer, kTrailerSize, nullptr);
    }
    // The file is closed before the sync, which opens the temporary again by its path.
    file->Close();
    if (result.Succeeded() && !SyncFile(temporary)) {
        result = KTAVResult(KTAVResult::ErrUnknown, "fsync(%s)", temporary.c_str());
    }
    // The rename is the commit point: a journal gets its final name only after all of it has
    // reached the disk.
    if (result.Succeeded() && std::rename(temporary.c_str(), pending.c_str()) != 0) {
        result = KTAVResult(KTAVResult::ErrUnknown, "rename(%s)", temporary.c_str());
    }
    if (!result.Succeeded()) {
        NoxFile_Delete(temporary);
        return result;
    }
    SyncDirectory(pending);
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4PendingWrite::Finish(const std::string& path) {
    // If the sync fails the journal stays, so Recover can still write the runs again.
    if (!SyncFile(path)) {
        return KTAVResult(KTAVResult::ErrUnknown, "fsync(%s)", path.c_str());
    }
    if (!NoxFile_Delete(GetPendingPath(path))) {
        return KTAVResult(KTAVResult::ErrUnknown, "could not remove the pending file of %s", path.c_str());
    }
    SyncDirectory(path);
    return KTAVResult(KTAVResult::Ok);
}

KTAVResult MP4PendingWrite::Recover(const std::string& path) {
    const std::string pending = GetPendingPath(path);
    NoxFile_Delete(pending + ".tmp");  // a journal cut off before its rename
    if (!NoxFile_Exists(pending)) {
        return KTAVResult(KTAVResult::OkNoDataChanged);
    }
    std::vector<uint8_t> journal;
    if (FILE* in = std::fopen(pending.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), in)) > 0) {
            journal.insert(journal.end(), buffer, buffer + n);
        }
        std::fclose(in);
    }
    const int64_t fileSize = NoxFile_GetSize(path);
    struct Parsed {
        uint64_t position;
        uint64_t offset;  // in the journal
        uint64_t size;
    };
    std::vector<Parsed> runs;
    bool whole = journal.size() >= kHeaderSize + kTrailerSize && std::memcmp(journal.data(), kMagic, 8) == 0;
    uint64_t at = kHeaderSize;
    // A journal that passed the size test has at least 28 bytes, so taking off the trailer cannot
    // wrap.
    const uint64_t end = journal.size() - (whole ? kTrailerSize : 0);
    if (whole) {
        const uint64_t count = CQtAtom::ReadUInt64(journal.data() + 8);
        for (uint64_t i = 0; whole && i < count; ++i) {
            // at never passes end while whole holds, so the subtraction cannot wrap. A count that
            // is too large ends here when the bytes run out.
            if (end - at < 16) {
                whole = false;
                break;
            }
            // The limits are tested by subtraction, as position + size could overflow. In a file
            // of 1000 bytes, a run of 200 at 900 fails because only 100 bytes are left.
            Parsed run{CQtAtom::ReadUInt64(journal.data() + at), at + 16, CQtAtom::ReadUInt64(journal.data() + at + 8)};
            at += 16;
            // A rewrite stays inside the file it rewrites.
            whole = run.size <= end - at && fileSize >= 0 && run.position <= static_cast<uint64_t>(fileSize) &&
                    run.size <= static_cast<uint64_t>(fileSize) - run.position;
            at += run.size;
            runs.push_back(run);
        }
        // No bytes may be left between the last run and the CRC, and the CRC must match everything
        // before it.
        whole = whole && at == end &&
                Crc(journal.data(), end, 0xFFFFFFFFu) == CQtAtom::ReadUInt32(journal.data() + end);
    }
    if (!whole) {
        NoxFile_Delete(pending);
        SyncDirectory(pending);
        return KTAVResult(KTAVResult::OkNoDataChanged);
    }
    int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) {
        return KTAVResult(KTAVResult::ErrUnknown, "could not open %s", path.c_str());
    }
    // Writing starts only after every run has been checked. The runs have fixed positions and
    // contents, so a replay that is itself interrupted can be repeated from the start.
    for (const Parsed& run : runs) {
        uint64_t done = 0;
        while (done < run.size) {
            ssize_t n = ::pwrite(fd, journal.data() + run.offset + done, run.size - done,
                                 static_cast<off_t>(run.position + done));
            // The journal is kept on this path and the next, so a later call can try again.
            if (n <= 0) {
                ::close(fd);
                return KTAVResult(KTAVResult::ErrUnknown, "could not write %s", path.c_str());
            }
            done += static_cast<uint64_t>(n);
        }
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        return KTAVResult(KTAVResult::ErrUnknown, "fsync(%s)", path.c_str());
    }
    // The journal may go only now that the replayed bytes are synced; deleted earlier, a crash
    // could lose both copies.
    NoxFile_Delete(pending);
    SyncDirectory(pending);
    return KTAVResult(KTAVResult::Ok);
}
