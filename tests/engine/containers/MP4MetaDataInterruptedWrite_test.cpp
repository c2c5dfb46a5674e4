// Metadata rewrites cut off at any byte: a forked child writes through a
// file object that ends the process after N bytes; after RecoverMP4 the file
// holds the old or the new record, and the side file is whole: the old one
// for a rewrite of the atom alone, the new one for WriteMetaDataMP4, which
// writes it before the file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "engine/containers/KTAVRecordingLibraryInterface.h"
#include "engine/containers/MP4MetaData.h"
#include "engine/recording/metadata/KTAVRecordingMetaDataJSON.h"
#include "portable-core/JSON/TJSON.h"
#include "portable-core/files/NoxFile.h"
#include "tests/engine/containers/MP4MetaDataTestFiles.h"
#include "tests/support/containers/CTestCutOffWriter.h"

using namespace MP4MetaDataTestFiles;
using KTAV_MP4::MP4Helper;
using KTAV_Recording::KTAVRecordingMetaData;

namespace {

// Ends the process once the file took the record.
class CCrashAfterEmbed : public KTAVRecordingLibraryInterface {
public:
    void SetLibraryDirtyDelayed(bool, int32_t) override {
        if (armed) _exit(4);
    }
    bool armed = false;
};

enum class Job { Embed, Write };

KTAVRecordingMetaData Record(const std::string& path, const char* title, size_t padding) {
    KTAVRecordingMetaData r;
    r.mContent.mTitle = title;
    r.mFile.mLocation = path;
    r.mFile.mCreationDate = 1600000000;
    r.mMisc.mRecordingID = title;
    r.mCustomData.assign(padding, 'p');
    return r;
}

// Runs the job in a child; its exit status (3: cut off in a write, 4: cut
// off once the file took the record) and how many bytes it wrote.
int RunCutOff(Job job, const std::string& path, const KTAVRecordingMetaData& record, int64_t budget,
              bool crashAfterEmbed, int64_t* written = nullptr) {
    auto run = [&] {
        static CCrashAfterEmbed library;
        library.armed = crashAfterEmbed;
        KTAVRecordingLibraryInterface::Install(&library);
        if (job == Job::Embed) {
            auto file = CTestCutOffWriter::MakeFile();
            file->Open(path, true);
            return KTAV_MP4::EmbedMetaDataMP4(file, record);
        }
        return KTAV_MP4::WriteMetaDataMP4(path, record, true);
    };
    return CTestCutOffWriter::Run(run, budget, written);
}

std::string FileRecordText(const std::string& path) {
    auto file = std::make_shared<KTAVFile>();
    if (!file->Open(path, false).Succeeded()) return "<no file>";
    KTAVRecordingMetaData r;
    KTAVResult result = KTAV_MP4::ReadMetaDataFromMoov(file, r, false, false);
    return result.Succeeded() ? r.ToJSON() : "<unreadable>";
}

std::string SideFileText(const std::string& path) {
    TJSON json;
    bool whole = false;
    if (!TJSONReadFile(KTAV_Recording::MetaDataJSONPath(path), json, &whole) || !whole) return "<torn>";
    return json.ToString(nullptr);
}

class MP4MetaDataInterruptedWriteTest : public ::testing::TestWithParam<Job> {};

}  // namespace

TEST_P(MP4MetaDataInterruptedWriteTest, OldOrNewRecordAfterRecovery) {
    const Job job = GetParam();
    CTestTemporaryFolder folder("mp4-metadata-cut");
    const std::string path = folder.Path("rec.mp4");
    MakeRecording(folder, "rec.mp4", Kind::AV);
    // The old state: a record in the file and its side file.
    ASSERT_EQ(KTAV_MP4::WriteMetaDataMP4(path, Record(path, "old", 10), true).GetCode(), KTAVResult::Ok);
    const Bytes oldBytes = CTestMediaTools::ReadFile(path);
    const Bytes oldSide = CTestMediaTools::ReadFile(KTAV_Recording::MetaDataJSONPath(path));
    const std::string oldRecord = FileRecordText(path);
    const std::string oldSideText = SideFileText(path);
    const KTAVRecordingMetaData next = Record(path, "new", 700);
    auto restore = [&] {
        CTestMediaTools::WriteFile(path, oldBytes);
        CTestMediaTools::WriteFile(KTAV_Recording::MetaDataJSONPath(path), oldSide);
    };

    int64_t total = 0;
    ASSERT_EQ(RunCutOff(job, path, next, -1, false, &total), 0);
    const std::string newRecord = FileRecordText(path);
    const std::string newSideText = SideFileText(path);
    ASSERT_NE(newRecord, oldRecord);
    ASSERT_GT(total, 46);
    if (job == Job::Write) {
        ASSERT_NE(newSideText, oldSideText);
    }

    // What the side file holds once the job has begun writing the file.
    const std::string sideTextAfterStart = job == Job::Write ? newSideText : oldSideText;
    std::set<int64_t> cuts = {0, 1, 23, 24, 25, total / 4, total / 2 - 1, total / 2, total / 2 + 1, 3 * total / 4,
                              total - 1};
    bool sawNew = false;
    for (int64_t cut : cuts) {
        SCOPED_TRACE(cut);
        restore();
        EXPECT_EQ(RunCutOff(job, path, next, cut, false), 3);
        EXPECT_TRUE(MP4Helper::RecoverMP4(path).Succeeded());
        const std::string record = FileRecordText(path);
        EXPECT_TRUE(record == oldRecord || record == newRecord) << record;
        sawNew = sawNew || record == newRecord;
        EXPECT_EQ(SideFileText(path), sideTextAfterStart);
        int status = 0;
        EXPECT_EQ(CTestMediaTools::Run("ffprobe -v warning -i '" + path + "' 2>&1", status, true), "");
    }
    EXPECT_TRUE(sawNew);  // a cut after the journal is complete finishes the rewrite

    // Cut once the file took the record: the new record in both.
    restore();
    EXPECT_EQ(RunCutOff(job, path, next, -1, true), 4);
    EXPECT_TRUE(MP4Helper::RecoverMP4(path).Succeeded());
    EXPECT_EQ(FileRecordText(path), newRecord);
    EXPECT_EQ(SideFileText(path), sideTextAfterStart);
}

INSTANTIATE_TEST_SUITE_P(Jobs, MP4MetaDataInterruptedWriteTest, ::testing::Values(Job::Embed, Job::Write),
                         [](const auto& info) {
                             return info.param == Job::Embed ? "EmbedMetaDataMP4" : "WriteMetaDataMP4";
                         });
