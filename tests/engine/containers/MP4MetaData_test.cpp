// The metadata record inside MP4 files: reading it, writing it into its
// room, the per-field updates, the cover image and the related files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include "engine/containers/CMetaAtom.h"
#include "engine/containers/CUdtaAtom.h"
#include "engine/containers/KTAVRecordingLibraryInterface.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/containers/testing/MP4FileFactoryTesting.h"
#include "engine/recording/metadata/KTAVRecordingMetaDataJSON.h"
#include "engine/units/KTAVEngineSettingsProviderInterface.h"
#include "portable-core/files/NoxFile.h"
#include "tests/engine/containers/MP4MetaDataTestFiles.h"

using namespace MP4MetaDataTestFiles;
using KTAV_MP4::MP4Helper;
using KTAV_Recording::KTAVRecordingMetaData;

namespace {

// Takes the library-dirty requests of the writers.
class CRecordingLibrary : public KTAVRecordingLibraryInterface {
public:
    // Only a request with `dirty` set and a delay of exactly 600 ms counts as the expected one.
    // Everything else lands in `others`, so a test can show that no request of a different shape
    // was made.
    void SetLibraryDirtyDelayed(bool dirty, int32_t delayMs) override {
        if (dirty && delayMs == 600) ++requests;
        else ++others;
    }
    std::atomic<int> requests{0};
    std::atomic<int> others{0};
};

// Counts the files the helpers open for writing.
std::atomic<int> gWriteOpens{0};
// Stands in for the files made through the file factory. `OpenFile` below creates a plain
// `KTAVFile`, so files a test opens itself never reach this count.
class CCountingFile : public KTAVFile {
public:
    // The count goes up before the base class tries to open the file, so an attempt that fails is
    // counted as well.
    KTAVResult Open(const std::string& path, bool readWrite) override {
        if (readWrite) ++gWriteOpens;
        return KTAVFile::Open(path, readWrite);
    }
};

// Every test gets its own library object and its own temporary folder. The hooks set here are
// global, though, so they have to be put back after each test.
class MP4MetaDataTest : public ::testing::Test {
protected:
    // `gWriteOpens` is global and keeps its value from one test to the next, which is why it
    // starts again at zero here.
    void SetUp() override {
        KTAVRecordingLibraryInterface::Install(&mLibrary);
        MP4FileFactorySetForTesting([] { return std::make_shared<CCountingFile>(); });
        gWriteOpens = 0;
    }
    // Runs while `mLibrary` is still alive. The library is registered by address, so leaving it
    // installed would keep a pointer to a destroyed object for the next test.
    void TearDown() override {
        MP4FileFactorySetForTesting(nullptr);
        KTAVRecordingLibraryInterface::Install(nullptr);
    }
    CRecordingLibrary mLibrary;
    CTestTemporaryFolder mFolder{"mp4-metadata"};
};

// A failed open is reported but does not stop the test, and the file object is returned either
// way. Writing is the default; pure readers pass false.
KTAVFileInterfacePtr OpenFile(const std::string& path, bool readWrite = true) {
    auto file = std::make_shared<KTAVFile>();
    EXPECT_TRUE(file->Open(path, readWrite).Succeeded()) << path;
    return file;
}

// A record whose JSON text is exactly `length` bytes long.
KTAVRecordingMetaData RecordOfLength(size_t length) {
    KTAVRecordingMetaData r;
    r.mContent.mTitle = "Room";
    // The size with empty custom data. The letter 'c' needs no escaping in JSON, so each one added
    // makes the text exactly one byte longer: with a base of 450 and a length of 600, 150 letters
    // are added.
    const size_t base = r.ToJSON().size();
    // `length` must not be below `base`, because the unsigned difference would wrap around to a
    // huge count.
    r.mCustomData.assign(length - base, 'c');
    EXPECT_EQ(r.ToJSON().size(), length);
    return r;
}

// The common starting record. Its rating of 10 is the same as two stars, since the tests map 3
// stars to 15, and its single tag "one" is what the tag tests add again or remove.
KTAVRecordingMetaData SampleRecord(const std::string& path) {
    KTAVRecordingMetaData r;
    r.mContent.mTitle = "Finals";
    r.mContent.mGame = "Racing";
    r.mContent.mTags = {"one"};
    r.mContent.mRating = 10;
    r.mFile.mLocation = path;
    r.mFile.mOriginalLocation = path;
    r.mFile.mCreationDate = 1588336245;
    r.mFile.mClipStartTime = 123;
    r.mMisc.mRecordingID = "R-1";
    // The rewrite test expects `IsHDR()` of the record it reads back, so this text has to survive
    // every update.
    r.mMisc.mEncoderSettings = "{\"colorPrimaries\":2020}";
    r.mCustomData = "{\"note\":\"custom\"}";
    return r;
}

// The record with the video size, frame rate and duration the file holds.
KTAVRecordingMetaData WithFileFormat(KTAVRecordingMetaData r, const std::string& path) {
    KTAVFileInterfacePtr file = OpenFile(path, false);
    int32_t w = 0, h = 0;
    // Audio-only files give no video size. The record then keeps its default size and frame rate,
    // and only the duration is filled in.
    if (MP4Helper::GetVideoSize(file, w, h).Succeeded()) {
        r.mFormat.mVideoSize = {w, h};
        double rate = 0;
        EXPECT_TRUE(MP4Helper::GetSampleRate(file, rate, true).Succeeded());
        r.mFormat.mVideoFrameRate = rate;
    }
    double seconds = 0;
    EXPECT_TRUE(MP4Helper::GetDuration(file, seconds).Succeeded());
    // The cast drops the fraction of a microsecond. Records are compared with ==, so rounding here
    // instead could make two equal durations differ by one.
    r.mFormat.mVideoDurationUsec = static_cast<int64_t>(seconds * 1000000.0);
    return r;
}

// The record read from the file alone, the side file moved away meanwhile.
KTAVRecordingMetaData ReadWithoutSideFile(const std::string& path) {
    const std::string side = KTAV_Recording::MetaDataJSONPath(path);
    // `moved` is true only if a side file existed and the rename worked, so nothing is renamed
    // back that was not moved away.
    const bool moved = NoxFile_Exists(side) && NoxFile_Rename(side, side + ".away", false);
    KTAVRecordingMetaData r;
    EXPECT_EQ(KTAV_MP4::ReadMetaDataMP4(path, r, false, true).GetCode(), KTAVResult::Ok);
    // The side file must be back before the caller goes on: the rewrite test compares it with the
    // record next, and the following update starts from it.
    if (moved) NoxFile_Rename(side + ".away", side, false);
    return r;
}

// A file that cannot be opened gives an empty string and no error, so two missing files would
// compare as equal.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the same chain of rewrites once per kind of recording, each time with a fresh folder and
// library from the base fixture.
class MP4MetaDataRewriteTest : public MP4MetaDataTest, public ::testing::WithParamInterface<Kind> {};

}  // namespace

TEST_P(MP4MetaDataRewriteTest, EveryRewriteKeepsTheFileWhole) {
    const Kind kind = GetParam();
    const std::string path = mFolder.Path(HasVideo(kind) ? "rec.mp4" : "rec.m4a");
    MakeRecording(mFolder, NoxFile_GetFileName(path), kind);
    // These five values are taken before the first rewrite and compared after each step. Comparing
    // with a baseline lets files with a cover keep the warnings they start with, while any new
    // warning fails.
    const std::string warnings = Warnings(path);
    if (kind == Kind::AV || kind == Kind::AudioOnly) {
        EXPECT_EQ(warnings, "");  // the cover picture alone draws a "timescale not set"
    }
    const std::string probe = ProbeSummary(path);
    const MoovPlace place = GetMoovPlace(path);
    const std::string items = Items(path);
    // The literal is split after `\xA9` because a hex escape takes in all hex digits that follow;
    // 'd' and 'a' of "day" would otherwise become part of the number.
    ASSERT_NE(items.find("Atom \"\xC2\xA9" "day\""), std::string::npos) << items;

    // Follows the file through all steps: each change is added to it, so after the last step it
    // holds the sum of all updates. The lambdas below capture it by reference and therefore see
    // its current state.
    KTAVRecordingMetaData expected = SampleRecord(path);
    struct Step {
        const char* name;
        std::function<KTAVResult()> run;
        std::function<void(KTAVRecordingMetaData&)> change;
    };
    // The order matters. "Embed" comes first because it writes no side file, which the last check
    // in the loop relies on. "AddTag" turns {"one"} into {"one", "two"}, so "RemoveTag" can erase
    // the first element and leave {"two"}. The first two steps write `expected` itself and so have
    // no change to apply.
    const std::vector<Step> steps = {
        {"Embed", [&] { return KTAV_MP4::EmbedMetaDataMP4(OpenFile(path), expected); }, nullptr},
        {"Write", [&] { return KTAV_MP4::WriteMetaDataMP4(path, expected, true); }, nullptr},
        {"Title", [&] { return KTAV_MP4::SetTitleMP4(path, "Semi \"final\""); },
         [](auto& r) { r.mContent.mTitle = "Semi \"final\""; }},
        {"Game", [&] { return KTAV_MP4::SetGameMP4(path, "Rally"); }, [](auto& r) { r.mContent.mGame = "Rally"; }},
        {"Comment", [&] { return KTAV_MP4::SetCommentMP4(path, "ok"); }, [](auto& r) { r.mContent.mComment = "ok"; }},
        {"Description", [&] { return KTAV_MP4::SetDescriptionMP4(path, "line\nbreak"); },
         [](auto& r) { r.mContent.mDescription = "line\nbreak"; }},
        {"Rating", [&] { return KTAV_MP4::SetRatingMP4(path, 20); }, [](auto& r) { r.mContent.mRating = 20; }},
        {"RatingStars", [&] { return KTAV_MP4::SetRatingStarsMP4(path, 3); },
         [](auto& r) { r.mContent.mRating = 15; }},
        {"Trimming", [&] { return KTAV_MP4::SetRequiresTrimmingMP4(path, true); },
         [](auto& r) { r.mFile.mRequiresTrimming = true; }},
        {"AddTag", [&] { return KTAV_MP4::AddTagMP4(path, "two"); },
         [](auto& r) { r.mContent.mTags.push_back("two"); }},
        {"RemoveTag", [&] { return KTAV_MP4::RemoveTagMP4(path, "one"); },
         [](auto& r) { r.mContent.mTags.erase(r.mContent.mTags.begin()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Stops the test at the first failure, since each later step builds on the file this one
        // leaves.
        ASSERT_EQ(step.run().GetCode(), KTAVResult::Ok);
        // An empty `std::function` tests as false, which skips the steps without a change.
        if (step.change) step.change(expected);
        EXPECT_EQ(Warnings(path), warnings);
        EXPECT_EQ(ProbeSummary(path), probe);
        EXPECT_EQ(GetMoovPlace(path), place);
        EXPECT_EQ(Items(path), items);
        // A finished rewrite must not leave the file marked as being in the middle of a write.
        EXPECT_FALSE(MP4Helper::HasPendingWrite(path));
        // Without this detour the side file would be read first and could hide a record that never
        // reached the MP4 file.
        const KTAVRecordingMetaData read = ReadWithoutSideFile(path);
        EXPECT_TRUE(read == WithFileFormat(expected, path)) << read.ToJSON() << "\n" << expected.ToJSON();
        EXPECT_TRUE(read.mMisc.IsHDR());
        if (NoxFile_Exists(KTAV_Recording::MetaDataJSONPath(path))) {
            KTAVRecordingMetaData side;
            ASSERT_EQ(KTAV_Recording::ReadMetaDataJSON(path, side).GetCode(), KTAVResult::Ok);
            // The file and the side file have to agree after each update, or readers would get
            // different answers depending on which of the two they find.
            EXPECT_TRUE(side == read);
        } else {
            // Passes for the "Embed" step alone; after any other step a missing side file is a
            // failure.
            EXPECT_STREQ(step.name, "Embed");
        }
    }
    // One request per step, 11 in all, so each update asks the library exactly once.
    EXPECT_EQ(mLibrary.requests, static_cast<int>(steps.size()));
    EXPECT_EQ(mLibrary.others, 0);
}

// The name generator has to give each kind a different name of letters, digits and underscores, as
// GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Files, MP4MetaDataRewriteTest,
                         ::testing::Values(Kind::AV, Kind::AudioOnly, Kind::AVWithPNG, Kind::AVWithJPEG,
                                           Kind::AudioWithPNG),
                         [](const auto& info) { return KindName(info.param); });

TEST_F(MP4MetaDataTest, RoomOfTheMetadataAtom) {
    constexpr uint64_t kRest = ~uint64_t{0};  // what lay behind the room now follows the atom
    // `vlmr` and `free` are whole atom sizes, headers included, while `text` is the JSON length
    // alone. The atom adds 24 bytes to the text. Rooms of 500 + 200 = 700 thus leave 700 - 624 =
    // 76 for a new 'free'. With 500 + 127 = 627 only 3 bytes remain, less than the 8 of an atom
    // header, so the atom takes them in and becomes 627 long.
    struct Case {
        const char* name;
        uint32_t vlmr, free;
        bool freeInFront;
        size_t text;
        int code;
        uint64_t newVlmr, newNext;
    };
    // A record's text is at least about 450 bytes (its 23 members), so the
    // rooms are set around a text of 600: it needs 624.
    const Case cases[] = {
        {"grows into the free", 500, 200, false, 600, KTAVResult::Ok, 624, 76},
        {"fills the room", 500, 124, false, 600, KTAVResult::Ok, 624, kRest},
        {"one byte short", 500, 123, false, 600, KTAVResult::ErrInsufficientMemory, 500, 123},
        {"rest too small for a free", 500, 127, false, 600, KTAVResult::Ok, 627, kRest},
        {"shrinks", 800, 100, false, 600, KTAVResult::Ok, 624, 276},
        {"free in front is no room", 500, 200, true, 600, KTAVResult::ErrInsufficientMemory, 500, kRest},
        {"free in front, fits alone", 700, 200, true, 600, KTAVResult::Ok, 624, 76},
    };
    const std::string path = mFolder.Path("room.mp4");
    MakeRecording(mFolder, "room.mp4", Kind::AV);
    // Each case starts again from these bytes, so no case inherits the layout another one left.
    const Bytes original = CTestMediaTools::ReadFile(path);
    // The builder's "VLMR" and 'free' end the 'meta': together its region.
    const auto [builderVlmr, builderFree] = VlmrAndNext(path);
    // The shaped atoms are cut out of this fixed region, so whatever follows them is `region -
    // c.vlmr - c.free` bytes long. That is the size a `kRest` case must find behind the atom.
    const uint64_t region = builderVlmr + builderFree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestMediaTools::WriteFile(path, original);
        ShapeRoom(path, c.vlmr, c.free, c.freeInFront);
        // Makes sure the room was really shaped as the case asks; otherwise the results below
        // would say nothing about it.
        ASSERT_EQ(VlmrAndNext(path).first, c.vlmr);
        KTAVRecordingMetaData side = SampleRecord(path);
        // The side file starts with a different record than the one embedded below, so the later
        // checks can tell which of the two a read came from.
        ASSERT_EQ(KTAV_Recording::WriteMetaDataJSON(path, side).GetCode(), KTAVResult::Ok);
        const std::string sideBefore = FileBytes(KTAV_Recording::MetaDataJSONPath(path));
        const std::string before = FileBytes(path);

        KTAVRecordingMetaData r = RecordOfLength(c.text);
        EXPECT_EQ(KTAV_MP4::EmbedMetaDataMP4(OpenFile(path), r).GetCode(), c.code);
        std::string nextType;
        const auto [m, next] = VlmrAndNext(path, &nextType);
        EXPECT_EQ(m, c.newVlmr);
        EXPECT_EQ(next, c.newNext == kRest ? region - c.vlmr - c.free : c.newNext);
        // When the 'free' lies in front and the text does not fit, nothing moves and the atom is
        // still followed by the 'skip'. In all other cases a 'free' follows.
        EXPECT_EQ(nextType, c.freeInFront && c.newNext == kRest ? "skip" : "free");
        if (c.code != KTAVResult::Ok) {
            // A record that does not fit must leave every byte as it was; a partly written atom
            // would cost the old record too.
            EXPECT_EQ(FileBytes(path), before);
            // Through the writer the file keeps its record too, but the edit
            // is not lost: the side file, which readers take first, holds it.
            EXPECT_EQ(KTAV_MP4::WriteMetaDataMP4(path, r, true).GetCode(), c.code);
            EXPECT_EQ(FileBytes(path), before);
            EXPECT_NE(FileBytes(KTAV_Recording::MetaDataJSONPath(path)), sideBefore);
            KTAVRecordingMetaData read;
            EXPECT_EQ(KTAV_MP4::ReadMetaDataMP4(path, read, false, false).GetCode(), KTAVResult::Ok);
            EXPECT_EQ(read.mCustomData, r.mCustomData);
            EXPECT_EQ(read.mContent.mTitle, "Room");
            continue;
        }
        // Embedding only moves the border inside the room. The file must not change its length.
        EXPECT_EQ(FileBytes(path).size(), before.size());
        KTAVRecordingMetaData back;
        // Read from the 'moov' on purpose: the side file still holds the sample record, whose
        // custom text is a different one.
        ASSERT_EQ(KTAV_MP4::ReadMetaDataFromMoov(OpenFile(path, false), back, false, false).GetCode(),
                  KTAVResult::Ok);
        EXPECT_EQ(back.mCustomData, r.mCustomData);
        // A second rewrite finds its room again.
        const KTAVRecordingMetaData shorter = RecordOfLength(c.text - 1);
        // The text of 599 bytes needs 623. This shows that the first rewrite left sizes from which
        // the room can be worked out again.
        EXPECT_EQ(KTAV_MP4::EmbedMetaDataMP4(OpenFile(path), shorter).GetCode(), KTAVResult::Ok);
        ASSERT_EQ(KTAV_MP4::ReadMetaDataFromMoov(OpenFile(path, false), back, false, false).GetCode(),
                  KTAVResult::Ok);
        EXPECT_EQ(back.mCustomData, shorter.mCustomData);
        EXPECT_EQ(Warnings(path), "");
    }

    // Only the first 'free' of 'meta' is looked at: one in front of the atom
    // hides a second 'free' directly behind it.
    CTestMediaTools::WriteFile(path, original);
    ShapeRoom(path, 500, 200, true, "free");
    // A 'free' of 124 bytes would be enough, as 500 + 124 = 624. The failure below therefore comes
    // from where the space lies and not from a lack of it.
    ASSERT_GE(VlmrAndNext(path).second, 124u);
    const std::string before = FileBytes(path);
    EXPECT_EQ(KTAV_MP4::EmbedMetaDataMP4(OpenFile(path), RecordOfLength(600)).GetCode(),
              KTAVResult::ErrInsufficientMemory);
    EXPECT_EQ(FileBytes(path), before);
}

TEST_F(MP4MetaDataTest, StructuresWithoutMetadataAtom) {
    // A complete atom without any text: 8 bytes of "VLMR" header, 8 of 'data' header and 8 for the
    // type and locale fields make 0x18 = 24.
    const std::string vlmr = "00 00 00 18 'VLMR' 00 00 00 10 'data' 00 00 00 01 00 00 00 00 ";
    struct Case {
        const char* name;
        std::string bytes;
        // The result of writing: `ErrNoData` where no usable "VLMR" can be reached,
        // `ErrInsufficientMemory` where one is found but is too small.
        int embed;
        // The result of reading the same bytes. It is milder than writing: a reachable 'udta'
        // without a record is still `Ok`, and only a missing 'udta' or a 'moov' that cannot be
        // used is an error.
        int read;
    };
    // The sizes nest exactly unless the case is about a wrong one. In "VLMR only", 24 bytes plus
    // the 12 of 'meta' give 0x24, the 'udta' header makes it 0x2C and the 'moov' header 0x34. In
    // "VLMR past the moov" the inner atom claims 256 bytes inside a 'moov' of 52, and "moov past
    // the file end" claims 4096 bytes in a file of 16.
    const Case cases[] = {
        {"no moov", "00 00 00 10 'ftyp' 'isom' 00 00 00 00", KTAVResult::ErrNoData, KTAVResult::ErrUnknown},
        {"no udta", "00 00 00 10 'moov' 00 00 00 08 'trak'", KTAVResult::ErrNoData, KTAVResult::ErrUnknown},
        {"no meta", "00 00 00 10 'moov' 00 00 00 08 'udta'", KTAVResult::ErrNoData, KTAVResult::Ok},
        {"no VLMR", "00 00 00 1C 'moov' 00 00 00 14 'udta' 00 00 00 0C 'meta' 00 00 00 00",
         KTAVResult::ErrNoData, KTAVResult::Ok},
        {"VLMR past the moov",
         "00 00 00 34 'moov' 00 00 00 2C 'udta' 00 00 00 24 'meta' 00 00 00 00 "
         "00 00 01 00 'VLMR' 00 00 00 10 'data' 00 00 00 01 00 00 00 00",
         KTAVResult::ErrNoData, KTAVResult::Ok},
        {"moov past the file end", "00 00 10 00 'moov' 00 00 00 08 'udta'", KTAVResult::ErrNoData,
         KTAVResult::ErrUnknown},
        // A lone "VLMR" of 24 bytes holds no room for a record.
        {"VLMR only", "00 00 00 34 'moov' 00 00 00 2C 'udta' 00 00 00 24 'meta' 00 00 00 00 " + vlmr,
         KTAVResult::ErrInsufficientMemory, KTAVResult::Ok},
    };
    const std::string path = mFolder.Path("hand.mp4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestMediaTools::WriteFile(path, Hex(c.bytes.c_str()));
        const Bytes before = CTestMediaTools::ReadFile(path);
        KTAVRecordingMetaData r;
        r.mContent.mTitle = "x";
        const int requests = mLibrary.requests;
        EXPECT_EQ(KTAV_MP4::EmbedMetaDataMP4(OpenFile(path), r).GetCode(), c.embed);
        // The library is asked even when the embedding fails, once per call with a file.
        EXPECT_EQ(mLibrary.requests, requests + 1);
        EXPECT_EQ(CTestMediaTools::ReadFile(path), before);
        KTAVRecordingMetaData read;
        EXPECT_EQ(KTAV_MP4::ReadMetaDataFromMoov(OpenFile(path, false), read, true, false).GetCode(), c.read);
    }
    // No file object: nothing to do, nothing marked.
    KTAVRecordingMetaData r;
    const int requests = mLibrary.requests;
    EXPECT_EQ(KTAV_MP4::EmbedMetaDataMP4(nullptr, r).GetCode(), KTAVResult::OkFileNotFound);
    EXPECT_EQ(KTAV_MP4::ReadMetaDataFromMoov(nullptr, r, true, false).GetCode(), KTAVResult::OkFileNotFound);
    EXPECT_EQ(mLibrary.requests, requests);
}

TEST_F(MP4MetaDataTest, ReadWithAndWithoutSideFile) {
    // A 'udta' whose items differ from its "VLMR" text.
    KTAVRecordingMetaData inFile;
    // The text sets a comment and an ID but no title, game or description. The items supply those
    // three, so this test does not show which side wins when both have a value.
    inFile.mContent.mComment = "from text";
    inFile.mMisc.mRecordingID = "R-9";
    MP4UserData data;
    data.fNameText = "Item title";
    data.fSnmText = "Item game";
    data.fCommentText = "Item comment";
    data.fDescriptionText = "Item description";
    data.fCustomText = inFile.ToJSON();
    uint8_t image[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    data.fCoverImageType = 1;
    // Points at the local array, which has to stay alive until the atom has been built and written
    // out.
    data.fCoverImageData = image;
    data.fCoverImageSize = sizeof(image);
    CUdtaAtom udta;
    ASSERT_TRUE(MP4Helper::BuildMetaAtom(udta, data, 100).Succeeded());
    CQtAtom moov("moov");
    ASSERT_TRUE(moov.AddChild(&udta).Succeeded());
    const std::string path = mFolder.Path("items.mp4");
    CTestMediaTools::WriteFile(path, Serialized(moov));

    KTAVRecordingMetaData fromFile;
    ASSERT_EQ(KTAV_MP4::ReadMetaDataMP4(path, fromFile, true, false).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(fromFile.mContent.mTitle, "Item title");
    EXPECT_EQ(fromFile.mContent.mGame, "Item game");
    EXPECT_EQ(fromFile.mContent.mDescription, "Item description");
    EXPECT_EQ(fromFile.mContent.mComment, "from text");  // the comment item is never used
    EXPECT_EQ(fromFile.mMisc.mRecordingID, "R-9");
    EXPECT_EQ(fromFile.mFile.mLocation, path);
    // Neither the text nor the items carry a date, so the modification time of the file takes its
    // place.
    EXPECT_EQ(fromFile.mFile.mCreationDate, NoxFile_GetModificationTime(path));
    ASSERT_TRUE(fromFile.HasCoverImage());
    EXPECT_EQ(fromFile.GetCoverImageType(), 1);
    EXPECT_EQ(fromFile.GetCoverImageSize(), sizeof(image));

    // With a side file the items and the text are not read; the cover is.
    KTAVRecordingMetaData side;
    side.mContent.mTitle = "Side title";
    side.mFile.mCreationDate = 77;
    ASSERT_TRUE(KTAV_Recording::WriteMetaDataJSON(path, side).Succeeded());
    KTAVRecordingMetaData both;
    ASSERT_EQ(KTAV_MP4::ReadMetaDataMP4(path, both, true, false).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(both.mContent.mTitle, "Side title");
    // The file does hold "Item game", "Item description" and "R-9". They stay out because a side
    // file replaces the text and the items as a whole, and its empty fields are not filled from
    // them.
    EXPECT_EQ(both.mContent.mGame, "");
    EXPECT_EQ(both.mContent.mDescription, "");
    EXPECT_EQ(both.mMisc.mRecordingID, "");
    // A date given by the side file is kept; the modification time is only the fallback.
    EXPECT_EQ(both.mFile.mCreationDate, 77);
    EXPECT_TRUE(both.HasCoverImage());
    KTAVRecordingMetaData noCover;
    ASSERT_EQ(KTAV_MP4::ReadMetaDataMP4(path, noCover, false, false).GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(noCover.HasCoverImage());
}

TEST_F(MP4MetaDataTest, ReadFailures) {
    KTAVRecordingMetaData r;
    r.mContent.mTitle = "untouched";
    EXPECT_EQ(KTAV_MP4::ReadMetaDataMP4(mFolder.Path("missing.mp4"), r, true, true).GetCode(),
              KTAVResult::ErrCouldNotOpenFile);
    // The open fails before the record is touched, so a caller keeps what it had, and not even the
    // location is set.
    EXPECT_EQ(r.mContent.mTitle, "untouched");
    EXPECT_EQ(r.mFile.mLocation, "");

    // Without 'udta' the side file still fills the record, but the call fails.
    const std::string path = mFolder.Path("bare.mp4");
    CTestMediaTools::WriteFile(path, Hex("00 00 00 10 'moov' 00 00 00 08 'trak'"));
    KTAVRecordingMetaData side;
    side.mMisc.mRecordingID = "R-5";
    ASSERT_TRUE(KTAV_Recording::WriteMetaDataJSON(path, side).Succeeded());
    KTAVRecordingMetaData read;
    // The record is filled even though the call fails, so a caller that drops it on an error also
    // drops the data of the side file.
    EXPECT_EQ(KTAV_MP4::ReadMetaDataMP4(path, read, true, true).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(read.mMisc.mRecordingID, "R-5");
    EXPECT_EQ(read.mFile.mLocation, path);
    // The side file has no title, so the file name is used, extension included.
    EXPECT_EQ(read.mContent.mTitle, "bare.mp4");
    EXPECT_EQ(read.mFile.mCreationDate, NoxFile_GetModificationTime(path));
    EXPECT_EQ(read.mFormat.mVideoSize, (KTCSizeInteger{0, 0}));
    // A damaged "VLMR" text fails the read and leaves the record as the items made it.
    const std::string torn = mFolder.Path("torn.mp4");
    MP4UserData data;
    // The JSON string is never closed, so the text cannot be parsed.
    data.fCustomText = "{\"Title\":\"cut";
    data.fNameText = "Item";
    CUdtaAtom udta;
    ASSERT_TRUE(MP4Helper::BuildMetaAtom(udta, data, 0).Succeeded());
    CQtAtom moov("moov");
    moov.AddChild(&udta);
    CTestMediaTools::WriteFile(torn, Serialized(moov));
    KTAVRecordingMetaData fromTorn;
    EXPECT_EQ(KTAV_MP4::ReadMetaDataMP4(torn, fromTorn, false, false).GetCode(), KTAVResult::ErrInvalidParameter);
    // The title from the items is there although the parsing failed: an error in the text does not
    // take back what the items supplied.
    EXPECT_EQ(fromTorn.mContent.mTitle, "Item");
}

TEST_F(MP4MetaDataTest, UpdatesThatChangeNothing) {
    const std::string path = mFolder.Path("same.mp4");
    MakeRecording(mFolder, "same.mp4", Kind::AV);
    KTAVRecordingMetaData r = SampleRecord(path);
    ASSERT_EQ(KTAV_MP4::WriteMetaDataMP4(path, r, true).GetCode(), KTAVResult::Ok);
    const std::string before = FileBytes(path);
    // Resets the count after the setup above, so that only the updates below are measured.
    gWriteOpens = 0;
    EXPECT_EQ(KTAV_MP4::SetRatingMP4(path, 10).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(KTAV_MP4::SetRatingStarsMP4(path, 2).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(KTAV_MP4::SetTitleMP4(path, "Finals").GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(KTAV_MP4::SetRequiresTrimmingMP4(path, false).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(KTAV_MP4::AddTagMP4(path, "one").GetCode(), KTAVResult::OkNoDataChanged);
    // Removing a tag that is not there is an error, whereas adding one that is already there only
    // reports that nothing changed.
    EXPECT_EQ(KTAV_MP4::RemoveTagMP4(path, "absent").GetCode(), KTAVResult::ErrNotFound);
    // The updates find out by reading alone that nothing would change, and return before any file
    // is opened for writing.
    EXPECT_EQ(gWriteOpens, 0);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(KTAV_MP4::SetRatingMP4(mFolder.Path("missing.mp4"), 5).GetCode(), KTAVResult::ErrCouldNotOpenFile);
    EXPECT_EQ(KTAV_MP4::WriteMetaDataMP4(mFolder.Path("missing.mp4"), r, true).GetCode(),
              KTAVResult::ErrCouldNotOpenFile);
}

TEST_F(MP4MetaDataTest, SideFileFollowsTheLibraryLayoutSetting) {
    // Local to this test and installed by address, so it has to be uninstalled before the function
    // ends. That happens right after the one call that needs it.
    class CSettings : public KTAVEngineSettingsProviderInterface {
    public:
        KTAVEngineSettings GetEngineSettings() const override {
            KTAVEngineSettings s;
            s.activateNewLibraryStructure = false;
            return s;
        }
    } settings;
    const std::string path = mFolder.Path("flat.mp4");
    MakeRecording(mFolder, "flat.mp4", Kind::AV);
    KTAVEngineSettingsProviderInterface::Install(&settings);
    EXPECT_EQ(KTAV_MP4::WriteMetaDataMP4(path, SampleRecord(path), true).GetCode(), KTAVResult::Ok);
    KTAVEngineSettingsProviderInterface::Install(nullptr);
    // The call asked for a side file, but the setting overrules it.
    EXPECT_FALSE(NoxFile_Exists(KTAV_Recording::MetaDataJSONPath(path)));
    EXPECT_EQ(KTAV_MP4::WriteMetaDataMP4(path, SampleRecord(path), false).GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(NoxFile_Exists(KTAV_Recording::MetaDataJSONPath(path)));
    // With the provider gone and the argument true, the side file appears. It takes both: the
    // argument alone was not enough above, nor was the default setting.
    EXPECT_EQ(KTAV_MP4::WriteMetaDataMP4(path, SampleRecord(path), true).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(NoxFile_Exists(KTAV_Recording::MetaDataJSONPath(path)));
    // The caller's record is left as it was.
    KTAVRecordingMetaData r = SampleRecord(path);
    KTAV_MP4::WriteMetaDataMP4(path, r, true);
    // The video size goes into what is written and not back into the caller's record, which still
    // shows 0 × 0.
    EXPECT_EQ(r.mFormat.mVideoSize, (KTCSizeInteger{0, 0}));
}

TEST_F(MP4MetaDataTest, CoverImageExtraction) {
    for (Kind kind : {Kind::AVWithPNG, Kind::AVWithJPEG, Kind::AudioWithPNG}) {
        SCOPED_TRACE(KindName(kind));
        const std::string name = std::string(KindName(kind)) + ".mp4";
        const std::string cover = MakeRecording(mFolder, name, kind);
        const std::string output = mFolder.Path(name + ".out");
        // A stale, longer output is replaced, not appended to.
        std::ofstream(output, std::ios::binary) << std::string(5000, 'x');
        EXPECT_EQ(KTAV_MP4::ExtractCoverImageMP4(OpenFile(mFolder.Path(name), false), output).GetCode(),
                  KTAVResult::Ok);
        // The extracted picture must equal the embedded one byte for byte. Any of the 5000 old
        // bytes left at the end would show up here.
        EXPECT_EQ(FileBytes(output), FileBytes(cover));
        std::vector<std::string> names;
        NoxFile_ListDirectory(mFolder.GetPath(), names, false);
        for (const std::string& n : names) {
            // The final dot in the pattern keeps the output file itself from matching; only names
            // that continue after ".out." do.
            EXPECT_EQ(n.find(name + ".out."), std::string::npos) << "temporary left: " << n;
        }
    }
    const std::string plain = mFolder.Path("plain.mp4");
    MakeRecording(mFolder, "plain.mp4", Kind::AV);
    const std::string output = mFolder.Path("none.png");
    std::ofstream(output, std::ios::binary) << "old";
    EXPECT_EQ(KTAV_MP4::ExtractCoverImageMP4(OpenFile(plain, false), output).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(KTAV_MP4::ExtractCoverImageMP4(nullptr, output).GetCode(), KTAVResult::ErrNotFound);
    // Both failing calls must leave an existing output alone, so the output may not be opened for
    // writing before a cover is found.
    EXPECT_EQ(FileBytes(output), "old");
    // Uses a recording the loop above made, so the cover exists and the missing folder is the only
    // reason to fail.
    EXPECT_EQ(KTAV_MP4::ExtractCoverImageMP4(OpenFile(mFolder.Path("AVWithPNG.mp4"), false),
                                             mFolder.Path("no/such/folder.png"))
                  .GetCode(),
              KTAVResult::ErrUnknown);
}

TEST_F(MP4MetaDataTest, Duration) {
    const std::string path = mFolder.Path("d.mp4");
    MakeRecording(mFolder, "d.mp4", Kind::AV);
    const double probed = std::stod(CTestMediaTools::Probe("-show_format", path)["format"]["duration"].get<std::string>());
    // The probe measures the file independently, and the two may differ by up to 50 ms.
    EXPECT_NEAR(KTAV_MP4::GetMP4DurationSeconds(path), probed, 0.05);
    // The function has no error code: a missing or unreadable file gives 0.0, which a caller
    // cannot tell from an empty recording.
    EXPECT_EQ(KTAV_MP4::GetMP4DurationSeconds(mFolder.Path("missing.mp4")), 0.0);
    CTestMediaTools::WriteFile(mFolder.Path("junk.mp4"), Hex("'garbage bytes'"));
    EXPECT_EQ(KTAV_MP4::GetMP4DurationSeconds(mFolder.Path("junk.mp4")), 0.0);
}

TEST_F(MP4MetaDataTest, CollectRelatedRecordingFiles) {
    struct File {
        const char* name;
        Kind kind;
        const char* id;
        int64_t start;
        int32_t type;
    };
    // All clips of "R-1" belong to main.mp4, and the start times are in microseconds. "R-2" is
    // there to show that files of another recording are left out even though they lie in the same
    // folder.
    const File files[] = {
        {"audio.mp4", Kind::AudioOnly, "R-1", 0, 0},      // no video: not the main recording
        {"main.mp4", Kind::AV, "R-1", 1000000, 0},
        {"game.m4a", Kind::AudioOnly, "R-1", 3000000, 1},
        {"voice.m4a", Kind::AudioOnly, "R-1", 1500000, 2},
        {"early.m4a", Kind::AudioOnly, "R-1", 0, 3},
        {"other.m4a", Kind::AudioOnly, "R-2", 2000000, 1},
        {"other.mp4", Kind::AV, "R-2", 0, 0},
    };
    for (const File& f : files) {
        const std::string path = mFolder.Path(f.name);
        MakeRecording(mFolder, f.name, f.kind);
        KTAVRecordingMetaData r = SampleRecord(path);
        r.mMisc.mRecordingID = f.id;
        r.mFile.mClipStartTime = f.start;
        r.mFile.mClipContentType = f.type;
        ASSERT_EQ(KTAV_MP4::WriteMetaDataMP4(path, r, true).GetCode(), KTAVResult::Ok);
    }
    // Files that are no MP4 must be passed over without ending the search.
    CTestMediaTools::WriteFile(mFolder.Path("broken.m4a"), Hex("'not an mp4 file at all'"));
    CTestMediaTools::WriteFile(mFolder.Path("notes.txt"), Hex("'x'"));

    std::vector<std::string> listing;
    // Taken after all files exist. The expected order comes from the listing itself, because the
    // order of a directory is not fixed.
    ASSERT_TRUE(NoxFile_ListDirectory(mFolder.GetPath(), listing, false));
    std::vector<std::pair<std::string, double>> expected;  // audio items in listing order
    for (const std::string& n : listing) {
        // Offsets are seconds after the start of the main recording: (3000000 - 1000000) / 1000000
        // = 2.0, and 0.5 for the voice clip.
        if (n == "game.m4a") expected.push_back({n, 2.0});
        if (n == "voice.m4a") expected.push_back({n, 0.5});
        // This clip starts one second before the main recording. Its offset is held at 0 and does
        // not become -1.
        if (n == "early.m4a") expected.push_back({n, 0.0});
    }

    const std::vector<KTAVProjectMediaItem> items = KTAV_MP4::CollectRelatedRecordingFiles(mFolder.Path("main.mp4"));
    // One more than the audio clips: the main recording is added after them, as the last item.
    ASSERT_EQ(items.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        const KTAVProjectMediaItem& item = items[i];
        EXPECT_EQ(item.mPath, mFolder.Path(expected[i].first));
        EXPECT_FALSE(item.mIsMain);
        EXPECT_FALSE(item.mHasVideo);
        EXPECT_TRUE(item.mHasAudio);
        EXPECT_TRUE(item.mIsStereo);
        EXPECT_DOUBLE_EQ(item.mStartOffset, expected[i].second);
        EXPECT_EQ(item.mContentType, expected[i].first == "game.m4a" ? 1 : expected[i].first == "voice.m4a" ? 2 : 3);
        EXPECT_DOUBLE_EQ(item.mDuration, KTAV_MP4::GetMP4DurationSeconds(item.mPath));
        EXPECT_GT(item.mDuration, 0);
    }
    const KTAVProjectMediaItem& main = items.back();
    EXPECT_EQ(main.mPath, mFolder.Path("main.mp4"));
    EXPECT_TRUE(main.mIsMain);
    EXPECT_TRUE(main.mHasVideo);
    // main.mp4 gives up its own sound as soon as separate audio clips are found; otherwise it
    // would be heard twice.
    EXPECT_FALSE(main.mHasAudio);
    // The main item reports type 1 although its record was written with type 0.
    EXPECT_EQ(main.mContentType, 1);
    EXPECT_DOUBLE_EQ(main.mStartOffset, 0);
    EXPECT_DOUBLE_EQ(main.mDuration, KTAV_MP4::GetMP4DurationSeconds(main.mPath));

    // Without clips: the main recording alone, with its own sound.
    const std::vector<KTAVProjectMediaItem> alone = KTAV_MP4::CollectRelatedRecordingFiles(mFolder.Path("other.mp4"));
    ASSERT_EQ(alone.size(), 2u);
    EXPECT_EQ(alone[0].mPath, mFolder.Path("other.m4a"));
    EXPECT_FALSE(alone[1].mHasAudio);
    ASSERT_TRUE(NoxFile_Delete(mFolder.Path("other.m4a")));
    const std::vector<KTAVProjectMediaItem> single =
        KTAV_MP4::CollectRelatedRecordingFiles(mFolder.Path("other.mp4"));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_TRUE(single[0].mIsMain);
    // With its only clip deleted the recording gets its own sound back, so the flag depends on the
    // clips found and not on the file.
    EXPECT_TRUE(single[0].mHasAudio);

    // An unreadable recording: only the empty item, with sound.
    const std::vector<KTAVProjectMediaItem> none = KTAV_MP4::CollectRelatedRecordingFiles(mFolder.Path("broken.m4a"));
    // The list is not empty even on failure, so callers have to look at the path of the item and
    // not at the size of the list.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].mPath, "");
    EXPECT_FALSE(none[0].mIsMain);
    EXPECT_TRUE(none[0].mHasAudio);
}
