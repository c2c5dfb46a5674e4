// The ".json" side file of a recording.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/recording/metadata/KTAVRecordingMetaDataJSON.h"
#include "portable-core/files/NoxFile.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

using KTAV_Recording::KTAVRecordingMetaData;

namespace {

// Checks how a recording's metadata is stored as JSON beside the recording and read back. The
// tests pass the recording's path to WriteMetaDataJSON and ReadMetaDataJSON, which work out the
// side file's path from it; no recording is ever created. The two helpers move raw bytes without
// the code under test, so that the layout can be looked at and damaged text planted.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, so a search in it finds nothing and the
    // caller's check fails.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(KTAVRecordingMetaDataJSON, MissingSideFile) {
    CTestTemporaryFolder folder("metadata-json");
    KTAVRecordingMetaData r;
    r.mContent.mTitle = "kept";
    // The same absence gives two codes: ErrNotFound for an .m4a recording, ErrCouldNotOpenFile for
    // an .mp4. Neither may touch the record passed in, which the title shows.
    EXPECT_EQ(KTAV_Recording::ReadMetaDataJSON(folder.Path("x.m4a"), r).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(KTAV_Recording::ReadMetaDataJSON(folder.Path("x.mp4"), r).GetCode(), KTAVResult::ErrCouldNotOpenFile);
    EXPECT_EQ(r.mContent.mTitle, "kept");
}

TEST(KTAVRecordingMetaDataJSON, WrittenLaidOutAndReadBack) {
    CTestTemporaryFolder folder("metadata-json");
    const std::string recording = folder.Path("Racing - Finals.mp4");
    KTAVRecordingMetaData r;
    r.mContent.mTitle = "Finals";
    r.mContent.mTags = {"a", "b"};
    r.mFormat.mVideoSize = {1920, 1080};
    r.mMisc.mRecordingID = "R-1";
    ASSERT_EQ(KTAV_Recording::WriteMetaDataJSON(recording, r).GetCode(), KTAVResult::Ok);
    const std::string side = folder.Path("Racing - Finals.json");
    ASSERT_TRUE(NoxFile_Exists(side));
    EXPECT_NE(ReadText(side).find('\n'), std::string::npos);  // indented
    KTAVRecordingMetaData back;
    ASSERT_EQ(KTAV_Recording::ReadMetaDataJSON(recording, back).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(back == r);
    // A path without extension gets one appended; an ".m4a" with a side file reads it.
    ASSERT_EQ(KTAV_Recording::WriteMetaDataJSON(folder.Path("clip.m4a"), r).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(KTAV_Recording::ReadMetaDataJSON(folder.Path("clip.m4a"), back).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(KTAV_Recording::MetaDataJSONPath(folder.Path("plain")), folder.Path("plain.json"));
    // The file is rewritten whole.
    KTAVRecordingMetaData small;
    // A default record is written now, while back still holds the first one's values. Its
    // 1920x1080, for instance, must give way to the 0x0 of the new text.
    ASSERT_EQ(KTAV_Recording::WriteMetaDataJSON(recording, small).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(KTAV_Recording::ReadMetaDataJSON(recording, back).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(back == small);
}

// Neither waited on nor read without bound; the result says why.
TEST(KTAVRecordingMetaDataJSON, SideFilesThatAreNotRegularFilesOfASensibleSize) {
    CTestTemporaryFolder folder("metadata-json");
    const std::string side = folder.Path("r.json");
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        file.make(side);
        KTAVRecordingMetaData r;
        const KTAVResult result = KTAV_Recording::ReadMetaDataJSON(folder.Path("r.mp4"), r);
        EXPECT_EQ(result.GetCode(), KTAVResult::ErrCouldNotOpenFile) << file.name;
        EXPECT_EQ(result.GetMessage(), "could not read <" + side + ">: " + file.why);
        // Each kind is made at the same path, so the previous one has to go first.
        std::remove(side.c_str());
    }
}

TEST(KTAVRecordingMetaDataJSON, DamagedSideFiles) {
    CTestTemporaryFolder folder("metadata-json");
    const std::string recording = folder.Path("r.mp4");
    struct Case {
        const char* text;
        int code;
    };
    // Text cut short gives ErrCouldNotOpenFile here, whereas FromJSON on the record gives
    // ErrInvalidParameter for it. An array is whole JSON, so it reads as a record without members.
    const Case cases[] = {
        {"{\"Title\":\"cut", KTAVResult::ErrCouldNotOpenFile},
        {"", KTAVResult::ErrCouldNotOpenFile},
        {"\x01\x02\xff", KTAVResult::ErrCouldNotOpenFile},
        // Readable side files of any content read, members converting.
        {"{\"Title\":\"t\",\"Rating\":\"x\"}", KTAVResult::Ok},
        {"[\"not an object\"]", KTAVResult::Ok},
    };
    for (const Case& c : cases) {
        WriteText(folder.Path("r.json"), c.text);
        KTAVRecordingMetaData r;
        EXPECT_EQ(KTAV_Recording::ReadMetaDataJSON(recording, r).GetCode(), c.code) << c.text;
    }
    // An unwritable side file.
    KTAVRecordingMetaData r;
    // The folder named missing does not exist, and writing does not create it.
    EXPECT_EQ(KTAV_Recording::WriteMetaDataJSON(folder.Path("missing/r.mp4"), r).GetCode(),
              KTAVResult::ErrCouldNotOpenFile);
}
