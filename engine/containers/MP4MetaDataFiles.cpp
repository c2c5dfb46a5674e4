// The cover image, the duration and the related files of a recording.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/containers/MP4FileFactory.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4MetaData.h"
#include "portable-core/files/NoxFile.h"

namespace KTAV_MP4 {

namespace {

// Writes the bytes to a temporary file beside path, flushed to disk, and
// renames it over path: the output is whole or as it was.
bool ReplaceFile(const std::string& path, const void* bytes, uint64_t size) {
    // The template shares the output's directory so that the rename stays on one file system.
    // mkstemp fills in the X's in place, so temporary then holds the real name.
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // mkstemp creates the file readable by its owner alone, so the mode is widened before the file
    // takes over the output name.
    bool ok = fchmod(fd, 0644) == 0;
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    uint64_t done = 0;
    // One write may take fewer bytes than asked, so the loop goes on from done. An interrupted
    // call is repeated, while a return of 0 counts as failure and cannot loop forever.
    while (ok && done < size) {
        ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<uint64_t>(n) : 0;
    }
    // The data must be on disk before the rename, or a crash could leave the output name on an
    // incomplete file. The close runs even after a failure, because it stands left of the &&.
    ok = ok && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

}  // namespace

KTAVResult ExtractCoverImageMP4(const KTAVFileInterfacePtr& file, const std::string& outputPath) {
    KTAVRecordingMetaData record;
    // Passing true for sideFileRead limits the read to the cover image.
    KTAVResult result = ReadMetaDataFromMoov(file, record, true, true);
    if (result.Succeeded() && !record.HasCoverImage()) {
        result = KTAVResult(KTAVResult::ErrNotFound);
    }
    if (result.Succeeded() && !ReplaceFile(outputPath, record.GetCoverImageData(), record.GetCoverImageSize())) {
        result = KTAVResult(KTAVResult::ErrUnknown, "could not write <%s>", outputPath.c_str());
    }
    if (result.Succeeded() && !NoxFile_Exists(outputPath)) {
        result = KTAVResult(KTAVResult::ErrUnknown);
    }
    return result;
}

double GetMP4DurationSeconds(const std::string& path) {
    KTAVFileInterfacePtr file = MP4FileFactory::Create();
    double seconds = 0;
    // A failure gives 0 as well, so callers cannot tell it from a movie of zero length.
    if (!file->Open(path, false).Succeeded() || !MP4Helper::GetDuration(file, seconds).Succeeded()) {
        return 0;
    }
    return seconds;
}

// The recording at path supplies the Recording ID and the time origin, but it gets no special
// place in the result: the main video is picked from the folder listing like the others.
std::vector<KTAVProjectMediaItem> CollectRelatedRecordingFiles(const std::string& path) {
    std::vector<KTAVProjectMediaItem> items;
    KTAVProjectMediaItem main;
    KTAVRecordingMetaData record;
    const std::string folder = NoxFile_GetDirectory(path);
    std::vector<std::string> names;
    if (ReadMetaDataMP4(path, record, true, true).Succeeded() && NoxFile_ListDirectory(folder, names, false)) {
        bool mainFound = false;
        for (const std::string& name : names) {
            const std::string extension = NoxFile_GetExtension(name);
            if (extension != ".mp4" && extension != ".m4a" && extension != ".mpa") {
                continue;
            }
            // Once the main video is known, further .mp4 files are skipped before the cost of
            // opening them.
            if (extension == ".mp4" && mainFound) {
                continue;
            }
            const std::string full = NoxFile_CombinePath(folder, name);
            KTAVRecordingMetaData other;
            if (!ReadMetaDataMP4(full, other, true, true).Succeeded() ||
                other.mMisc.mRecordingID != record.mMisc.mRecordingID) {
                continue;
            }
            if (extension == ".mp4") {
                const KTCSizeInteger& size = other.mFormat.mVideoSize;
                // A matching .mp4 whose size is still 0 x 0 after the read is passed over, and the
                // search goes on with the next name.
                if (!(size.width == 0 && size.height == 0)) {
                    main = KTAVProjectMediaItem(full, 1, false, true, GetMP4DurationSeconds(full), 0);
                    mainFound = true;
                }
                continue;
            }
            // Clip times are in microseconds. A clip starting at 12500000 against a recording at
            // 10000000 begins at 2.5 seconds; one that started earlier is set to 0.
            double start = static_cast<double>(other.mFile.mClipStartTime - record.mFile.mClipStartTime) / 1000000.0;
            items.emplace_back(full, other.mFile.mClipContentType, true, GetMP4DurationSeconds(full),
                               start < 0 ? 0 : start);
        }
    }
    // With no separate audio clip listed, the main item itself is marked as having audio.
    if (items.empty()) {
        main.mHasAudio = true;
    }
    // The main item goes last, even if it is still the empty one, so the returned list has at
    // least one entry.
    items.push_back(main);
    return items;
}

}  // namespace KTAV_MP4
