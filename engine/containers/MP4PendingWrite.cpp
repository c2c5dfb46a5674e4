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

constexpr char kMagic[8] = {'M', 'P', '4', 'P', 'E', 'N', 'D', '1'};
constexpr uint64_t kHeaderSize = 24;  // magic, position, length
constexpr uint64_t kTrailerSize = 4;  // CRC-32

uint32_t Crc(const uint8_t* data, uint64_t size, uint32_t crc) {
    while (size > 0) {
        int part = static_cast<int>(size > (1u << 30) ? (1u << 30) : size);
        crc = Crc32Mpeg2(data, part, crc);
        data += part;
        size -= static_cast<uint64_t>(part);
    }
    return crc;
}

bool SyncDirectory(const std::string& path) {
    std::string directory = NoxFile_GetDirectory(path);
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::string MP4PendingWrite::GetPendingPath(const std::string& path) { return path + ".pending"; }

bool MP4PendingWrite::Exists(const std::string& path) { return NoxFile_Exists(GetPendingPath(path)); }

bool MP4PendingWrite::SyncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

KTAVResult MP4PendingWrite::Store(const std::string& path, int64_t position, const uint8_t* bytes, uint64_t size) {
    if (!bytes || position < 0) {
        return KTAVResult(KTAVResult::ErrInvalidParameter);
    }
    uint8_t header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof(kMagic));
    CQtAtom::WriteUInt64(header + 8, static_cast<uint64_t>(position));
    CQtAtom::WriteUInt64(header + 16, size);
    uint8_t trailer[kTrailerSize];
    CQtAtom::WriteUInt32(trailer, Crc(bytes, size, Crc(header, kHeaderSize, 0xFFFFFFFFu)));

    const std::string pending = GetPendingPath(path);
    const std::string temporary = pending + ".tmp";
    KTAVFileInterfacePtr file = MP4FileFactory::Create();
    file->Open(temporary, true);  // stores the path for Create
    KTAVResult result = file->Create(true);
    if (result.Succeeded()) {
        result = file->Write(header, kHeaderSize, nullptr);
    }
    if (result.Succeeded()) {
        result = file->Write(bytes, size, nullptr);
    }
    if (result.Succeeded()) {
        result = file->Write(trailer, kTrailerSize, nullptr);
    }
    file->Close();
    if (result.Succeeded() && !SyncFile(temporary)) {
        result = KTAVResult(KTAVResult::ErrUnknown, "fsync(%s)", temporary.c_str());
    }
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
    bool whole = journal.size() >= kHeaderSize + kTrailerSize && std::memcmp(journal.data(), kMagic, 8) == 0;
    uint64_t position = 0;
    uint64_t size = 0;
    if (whole) {
        position = CQtAtom::ReadUInt64(journal.data() + 8);
        size = CQtAtom::ReadUInt64(journal.data() + 16);
        whole = size == journal.size() - kHeaderSize - kTrailerSize;
    }
    if (whole) {
        uint32_t crc = Crc(journal.data(), kHeaderSize + size, 0xFFFFFFFFu);
        whole = crc == CQtAtom::ReadUInt32(journal.data() + kHeaderSize + size);
    }
    // A rewrite stays inside the file it rewrites.
    if (whole) {
        whole = fileSize >= 0 && position <= static_cast<uint64_t>(fileSize) &&
                size <= static_cast<uint64_t>(fileSize) - position;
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
    const uint8_t* data = journal.data() + kHeaderSize;
    uint64_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(position + done));
        if (n <= 0) {
            ::close(fd);
            return KTAVResult(KTAVResult::ErrUnknown, "could not write %s", path.c_str());
        }
        done += static_cast<uint64_t>(n);
    }
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) {
        return KTAVResult(KTAVResult::ErrUnknown, "fsync(%s)", path.c_str());
    }
    NoxFile_Delete(pending);
    SyncDirectory(pending);
    return KTAVResult(KTAVResult::Ok);
}
