#pragma once

// Recordings for the metadata tests, made by the MP4 assembler (H.264 + AAC,
// audio only, with or without a cover image), and a way to give their
// "VLMR" atom a chosen room.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <cctype>
#include <string>

#include "engine/containers/MP4Helper.h"
#include "engine/core/KTAVFile.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/containers/CTestMP4Assembler.h"

namespace MP4MetaDataTestFiles {

enum class Kind { AV, AudioOnly, AVWithPNG, AVWithJPEG, AudioWithPNG };

inline const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::AV: return "AV";
    case Kind::AudioOnly: return "AudioOnly";
    case Kind::AVWithPNG: return "AVWithPNG";
    case Kind::AVWithJPEG: return "AVWithJPEG";
    case Kind::AudioWithPNG: return "AudioWithPNG";
    }
    return "";
}

inline bool HasVideo(Kind kind) { return kind != Kind::AudioOnly && kind != Kind::AudioWithPNG; }

// A 16 x 16 picture made by ffmpeg; extension ".png" or ".jpg".
inline std::string MakePicture(const CTestTemporaryFolder& folder, const std::string& name) {
    const std::string path = folder.Path(name);
    int status = 0;
    CTestMediaTools::Run("ffmpeg -v error -nostdin -y -f lavfi -i color=red:s=16x16 -frames:v 1 '" + path + "'",
                         status);
    EXPECT_EQ(status, 0);
    return path;
}

// The cover image (PNG or JPEG) it was given, or empty.
inline std::string MakeRecording(const CTestTemporaryFolder& folder, const std::string& name, Kind kind) {
    const std::string path = folder.Path(name);
    CTestMP4Assembler::Options o;
    if (HasVideo(kind)) {
        o.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    }
    o.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
    CTestMP4Assembler::Assemble(path, o);
    std::string cover;
    if (kind == Kind::AVWithPNG || kind == Kind::AudioWithPNG) {
        cover = MakePicture(folder, name + ".cover.png");
    } else if (kind == Kind::AVWithJPEG) {
        cover = MakePicture(folder, name + ".cover.jpg");
    }
    if (!cover.empty()) {
        auto file = std::make_shared<KTAVFile>();
        EXPECT_TRUE(file->Open(path, true).Succeeded());
        EXPECT_TRUE(KTAV_MP4::MP4Helper::UpdateUdtaAtom(file, cover, HasVideo(kind), true).Succeeded());
    }
    return cover;
}

// Where the 'moov' lies and how long it is.
struct MoovPlace {
    int64_t position = -1;
    int64_t size = 0;
    bool operator==(const MoovPlace&) const = default;
};

inline MoovPlace GetMoovPlace(const std::string& path) {
    auto file = std::make_shared<KTAVFile>();
    MoovPlace place;
    if (file->Open(path, false).Succeeded()) {
        place.position = KTAV_MP4::MP4Helper::GetPositionOfAtom(file, CQtAtom::MakeType("moov", false), &place.size);
    }
    return place;
}

// Replaces the "VLMR" atom and what follows it inside 'meta' by: a "VLMR"
// atom of vlmrSize bytes holding a JSON text, a 'free' of freeSize bytes
// (none for 0) and a 'free' with the rest. With freeInFront the first 'free'
// goes in front of the "VLMR" atom, and the rest becomes a 'skip' atom (or an
// atom of restType).
inline void ShapeRoom(const std::string& path, uint32_t vlmrSize, uint32_t freeSize, bool freeInFront = false,
                      const char* restType = nullptr) {
    Bytes file = CTestMediaTools::ReadFile(path);
    const MoovPlace place = GetMoovPlace(path);
    ASSERT_GE(place.position, 0);
    uint8_t* moov = file.data() + place.position;
    uint8_t* meta = KTAV_MP4::MP4Helper::FindChildAtom(KTAV_MP4::MP4Helper::FindChildAtom(moov, "udta"), "meta");
    uint8_t* vlmr = KTAV_MP4::MP4Helper::FindChildAtom(meta, "VLMR");
    ASSERT_NE(vlmr, nullptr);
    const uint64_t region = static_cast<uint64_t>((meta + KTAV_MP4::MP4Helper::GetAtomSize(meta)) - vlmr);
    ASSERT_TRUE(region == vlmrSize + freeSize || region >= vlmrSize + freeSize + 8u);
    Bytes shaped;
    auto put32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) shaped.push_back(static_cast<uint8_t>(v >> s));
    };
    auto putFree = [&](uint32_t size, const char* type) {
        put32(size);
        shaped.insert(shaped.end(), type, type + 4);
        shaped.resize(shaped.size() + size - 8, 0);
    };
    if (freeInFront && freeSize) putFree(freeSize, "free");
    put32(vlmrSize);
    shaped.insert(shaped.end(), {'V', 'L', 'M', 'R'});
    put32(vlmrSize - 8);
    shaped.insert(shaped.end(), {'d', 'a', 't', 'a', 0, 0, 0, 1, 0, 0, 0, 0});
    std::string text = "{\"Title\":\"shaped\",\"Custom Data\":\"";
    text += std::string(vlmrSize - 24 - text.size() - 2, 'p') + "\"}";
    shaped.insert(shaped.end(), text.begin(), text.end());
    if (!freeInFront && freeSize) putFree(freeSize, "free");
    const uint64_t rest = region - vlmrSize - freeSize;
    if (rest) putFree(static_cast<uint32_t>(rest), restType ? restType : freeInFront ? "skip" : "free");
    ASSERT_EQ(shaped.size(), region);
    std::copy(shaped.begin(), shaped.end(), vlmr);
    CTestMediaTools::WriteFile(path, file);
}

// The sizes of the "VLMR" atom and of the atom behind it (0 when none).
inline std::pair<uint64_t, uint64_t> VlmrAndNext(const std::string& path, std::string* nextType = nullptr) {
    auto file = std::make_shared<KTAVFile>();
    EXPECT_TRUE(file->Open(path, false).Succeeded());
    std::unique_ptr<uint8_t, decltype(&std::free)> moov(KTAV_MP4::MP4Helper::ReadMoovAtom(file), &std::free);
    if (!moov) return {0, 0};
    uint8_t* meta =
        KTAV_MP4::MP4Helper::FindChildAtom(KTAV_MP4::MP4Helper::FindChildAtom(moov.get(), "udta"), "meta");
    uint8_t* vlmr = KTAV_MP4::MP4Helper::FindChildAtom(meta, "VLMR");
    if (!vlmr) return {0, 0};
    const uint64_t m = KTAV_MP4::MP4Helper::GetAtomSize(vlmr);
    for (int i = 0;; ++i) {
        uint8_t* child = KTAV_MP4::MP4Helper::GetChildAtom(meta, i);
        if (!child) return {m, 0};
        if (child == vlmr + m) {
            if (nextType) *nextType = CQtAtom::TypeToString(child + 4);
            return {m, KTAV_MP4::MP4Helper::GetAtomSize(child)};
        }
    }
}

// What ffprobe warns about, without the addresses it prints.
inline std::string Warnings(const std::string& path) {
    int status = 0;
    std::string text = CTestMediaTools::Run("ffprobe -v warning -i '" + path + "' 2>&1", status, true);
    for (size_t at = text.find(" @ 0x"); at != std::string::npos; at = text.find(" @ 0x", at)) {
        size_t end = at + 5;
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        text.erase(at, end - at);
    }
    return text;
}

// Duration and packet counts as ffprobe reads them.
inline std::string ProbeSummary(const std::string& path) {
    nlohmann::json j =
        CTestMediaTools::Probe("-count_packets -show_entries format=duration:stream=codec_type,nb_read_packets", path);
    return j.dump();
}

inline std::string Items(const std::string& path) {
    int status = 0;
    return CTestMediaTools::Run("AtomicParsley '" + path + "' -t", status);
}

}  // namespace MP4MetaDataTestFiles
