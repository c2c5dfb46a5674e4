// Takes the input as an MP4 file and runs the file helper over it: the
// top-level search, the 'moov' read, track loading with a full cursor walk
// and seeks, the user data, duration, picture size and rates, and an in-place
// trim of a copy. Nothing may read or write outside the file and its copies,
// and the trim must keep the file's length and its bytes before the 'moov'.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/containers/MP4Helper.h"
#include "engine/core/KTAVFile.h"
#include "FuzzFiles.h"

using KTAV_MP4::MP4Helper;

namespace {

constexpr char kTarget[] = "mp4_file_fuzzer";

const std::string& Folder() { return FuzzFiles::Folder(kTarget); }
[[noreturn]] void Fail(const char* what) { FuzzFiles::Fail(kTarget, what); }
using FuzzFiles::ReadFile;
using FuzzFiles::WriteFile;

void Walk(KTAV_MP4::MP4TrackMux& track, int64_t fileSize) {
    uint64_t offset = 0, size = 0;
    int64_t index = 0;
    int64_t count = 0;
    while (track.ReadNextSampleInfo(offset, size, index).Succeeded()) {
        if (offset + size > static_cast<uint64_t>(fileSize)) Fail("sample outside the file");
        if (index != count++) Fail("sample index out of order");
    }
    int64_t samples = static_cast<int64_t>(track.fTables.fSampleSizes.size());
    if (track.HasTables() && count != samples) Fail("walk skipped samples");
    for (int64_t at : {int64_t{0}, samples / 2, samples - 1}) {
        int64_t i = at;
        if (track.SetPosition(i, track.GetTrackKind() == 1).Succeeded() &&
            track.ReadNextSampleInfo(offset, size, index).Succeeded() &&
            offset + size > static_cast<uint64_t>(fileSize)) {
            Fail("seek outside the file");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = Folder() + "/input.mp4";
    WriteFile(path, data, size);
    std::remove(MP4Helper::GetPendingPath(path).c_str());
    auto file = std::make_shared<KTAVFile>();
    if (!file->Open(path, false).Succeeded()) abort();

    int64_t moovSize = 0;
    int64_t at = MP4Helper::GetPositionOfAtom(file, CQtAtom::MakeType("moov", false), &moovSize);
    uint64_t copySize = 0;
    uint8_t* moov = MP4Helper::ReadMoovAtom(file, nullptr, &copySize);
    if (moov) {
        if (at < 0 || copySize > size - static_cast<uint64_t>(at)) Fail("'moov' copy larger than the file");
        if (uint8_t* udta = MP4Helper::FindChildAtom(moov, "udta")) {
            MP4UserData userData;
            MP4Helper::ReadUdtaAtom(udta, userData, true, false);
            std::free(userData.fCoverImageData);
        }
        double value = 0;
        int32_t w = 0, h = 0;
        MP4Helper::GetMovieDuration(moov, value);
        MP4Helper::GetVideoSize(moov, w, h);
        MP4Helper::GetSampleRate(moov, value, true);
        MP4Helper::GetSampleRate(moov, value, false);
        int64_t editStart = 0, editDuration = 0;
        MP4Helper::GetTrackEdit(moov, true, editStart, editDuration);
        MP4Helper::GetTrackEdit(moov, false, editStart, editDuration);
        std::free(moov);
    }
    MP4FileTracks tracks;
    MP4Helper::GetTrackListFromStblAtom(file, tracks);
    for (auto& track : tracks.fTracks) {
        Walk(track, static_cast<int64_t>(size));
    }
    file->Close();

    // Trim a copy in place: its length and everything before the 'moov' stay.
    const std::string copy = Folder() + "/copy.mp4";
    WriteFile(copy, data, size);
    std::remove(MP4Helper::GetPendingPath(copy).c_str());
    KTAVDuration cut(500000);
    KTAVDuration unused;
    if (MP4Helper::TrimMP4(copy, true, false, cut, unused).Succeeded()) {
        std::vector<uint8_t> after = ReadFile(copy);
        if (after.size() != size) Fail("trim changed the file's length");
        if (at >= 0 && std::memcmp(after.data(), data, static_cast<size_t>(at)) != 0) Fail("trim moved media bytes");
    }
    if (MP4Helper::HasPendingWrite(copy)) Fail("pending write left behind");

    // The same for the cut to a presented start, with its edit lists.
    WriteFile(copy, data, size);
    std::remove(MP4Helper::GetPendingPath(copy).c_str());
    if (MP4Helper::TrimMP4ToPresentation(copy, KTAVDuration(330000), KTAVDuration(1000000)).Succeeded()) {
        std::vector<uint8_t> after = ReadFile(copy);
        if (after.size() != size) Fail("cut changed the file's length");
        if (at >= 0 && std::memcmp(after.data(), data, static_cast<size_t>(at)) != 0) Fail("cut moved media bytes");
    }
    if (MP4Helper::HasPendingWrite(copy)) Fail("pending write left behind");
    return 0;
}
