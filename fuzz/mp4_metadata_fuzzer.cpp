// Takes the input as a recording and runs the metadata operations over it:
// the 'udta' read (its "VLMR" text through the record's JSON reader), the
// cover extraction into a temporary path and a metadata rewrite of a copy.
// A rewrite that succeeds must keep the file's length and its bytes before
// the 'moov', and the file must then hold exactly the record's text.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/containers/CDataAtom.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/core/KTAVFile.h"
#include "FuzzFiles.h"

using KTAV_MP4::MP4Helper;

namespace {

constexpr char kTarget[] = "mp4_metadata_fuzzer";

const std::string& Folder() { return FuzzFiles::Folder(kTarget); }
[[noreturn]] void Fail(const char* what) { FuzzFiles::Fail(kTarget, what); }
using FuzzFiles::ReadFile;
using FuzzFiles::WriteFile;

// The "VLMR" text of the file, or "<none>".
std::string MetadataText(const std::string& path) {
    auto file = std::make_shared<KTAVFile>();
    if (!file->Open(path, false).Succeeded()) return "<none>";
    std::unique_ptr<uint8_t, decltype(&std::free)> moov(MP4Helper::ReadMoovAtom(file), &std::free);
    uint8_t* udta = moov ? MP4Helper::FindChildAtom(moov.get(), "udta") : nullptr;
    uint8_t* data = MP4Helper::FindChildAtom(
        MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(udta, "meta"), "VLMR"), "data");
    return data ? CDataAtom::GetText(data) : "<none>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/input.mp4";
    const std::string copy = Folder() + "/copy.mp4";
    const std::string cover = Folder() + "/cover.png";
    WriteFile(path, data, size);
    std::remove(cover.c_str());
    std::remove((copy + ".pending").c_str());

    KTAV_Recording::KTAVRecordingMetaData record;
    {
        auto file = std::make_shared<KTAVFile>();
        if (!file->Open(path, false).Succeeded()) Fail("input does not open");
        KTAV_MP4::ReadMetaDataFromMoov(file, record, true, false);
        KTAVResult extracted = KTAV_MP4::ExtractCoverImageMP4(file, cover);
        if (extracted.Succeeded() && ReadFile(cover).size() == 0) Fail("empty cover written");
        if (!extracted.Succeeded() && access(cover.c_str(), F_OK) == 0) Fail("cover written on failure");
    }

    WriteFile(copy, data, size);
    {
        auto file = std::make_shared<KTAVFile>();
        if (!file->Open(copy, true).Succeeded()) Fail("copy does not open");
        int64_t moovPosition = MP4Helper::GetPositionOfAtom(file, CQtAtom::MakeType("moov", false));
        KTAVResult embedded = KTAV_MP4::EmbedMetaDataMP4(file, record);
        file->Close();
        std::vector<uint8_t> after = ReadFile(copy);
        if (after.size() != size) Fail("rewrite changed the file length");
        if (embedded.Succeeded()) {
            if (moovPosition < 0 || std::memcmp(after.data(), data, static_cast<size_t>(moovPosition)) != 0) {
                Fail("rewrite touched bytes before the 'moov'");
            }
            if (MetadataText(copy) != record.ToJSON()) Fail("rewritten file does not hold the record");
        } else if (size > 0 && std::memcmp(after.data(), data, size) != 0) {
            Fail("failed rewrite changed the file");
        }
    }
    return 0;
}
