// In-place rewrites cut off at any byte: a forked child writes through a file
// object that ends the process after N bytes; RecoverMP4 then leaves the old
// or the new file, never a torn one.

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/containers/MP4Helper.h"
#include "engine/core/KTAVFile.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/containers/CTestCutOffWriter.h"
#include "tests/support/containers/CTestMP4Assembler.h"

using KTAV_MP4::MP4Helper;

namespace {

enum class Job { Trim, Udta };

KTAVResult RunJob(Job job, const std::string& path) {
    if (job == Job::Trim) {
        KTAVDuration cut(100000);
        KTAVDuration unused;
        return MP4Helper::TrimMP4(path, true, false, cut, unused);
    }
    auto file = CTestCutOffWriter::MakeFile();
    file->Open(path, true);
    return MP4Helper::UpdateUdtaAtom(file, "", true, true);
}

// Runs the job in a child with the budget; the child's exit status (3 when
// it was cut off).
int RunCutOff(Job job, const std::string& path, int64_t budget, int64_t* written = nullptr) {
    return CTestCutOffWriter::Run([&] { return RunJob(job, path); }, budget, written);
}

class MP4InterruptedWriteTest : public ::testing::TestWithParam<Job> {};

}  // namespace

TEST_P(MP4InterruptedWriteTest, RecoveryLeavesTheOldOrTheNewFile) {
    const Job job = GetParam();
    CTestTemporaryFolder folder("mp4-cut");
    const std::string original = folder.Path("original.mp4");
    CTestMP4Assembler::Options o;
    o.video = CTestMediaTools::FixturePath("h264_720p50_baseline.264");
    o.audio = CTestMediaTools::FixturePath("aac_48k_stereo.aac");
    o.repeat = 4;
    CTestMP4Assembler::Assemble(original, o);
    const Bytes oldBytes = CTestMediaTools::ReadFile(original);

    // The whole job once, to learn the new bytes and how many it writes.
    const std::string path = folder.Path("file.mp4");
    CTestMediaTools::WriteFile(path, oldBytes);
    int64_t total = 0;
    ASSERT_EQ(RunCutOff(job, path, -1, &total), 0);
    const Bytes newBytes = CTestMediaTools::ReadFile(path);
    ASSERT_NE(newBytes, oldBytes);
    // Journal head (24), one run head (16), the trailer (4) and the bytes twice.
    ASSERT_GT(total, 46);

    // Cut before, inside and at the ends of the journal and of the rewrite.
    std::set<int64_t> cuts = {0, 1, 23, 24, 25, total / 4, total / 2 - 1, total / 2, total / 2 + 1,
                              3 * total / 4, total - 1};
    for (int64_t cut : cuts) {
        SCOPED_TRACE(cut);
        CTestMediaTools::WriteFile(path, oldBytes);
        EXPECT_EQ(RunCutOff(job, path, cut), 3);
        const bool pending = MP4Helper::HasPendingWrite(path);
        EXPECT_TRUE(MP4Helper::RecoverMP4(path).Succeeded());
        EXPECT_FALSE(MP4Helper::HasPendingWrite(path));
        const Bytes after = CTestMediaTools::ReadFile(path);
        EXPECT_TRUE(after == oldBytes || after == newBytes);
        if (pending) {
            EXPECT_EQ(after, newBytes);
        }
        int status = 0;
        EXPECT_EQ(CTestMediaTools::Run("ffprobe -v warning -i '" + path + "' 2>&1", status, true), "");
    }
}

TEST(MP4InterruptedWrite, PendingFileMakesTheFileUnreadable) {
    CTestTemporaryFolder folder("mp4-pending");
    const std::string path = folder.Path("f.mp4");
    CTestMediaTools::WriteFile(path, Hex("00 00 00 10 'moov' 00 00 00 08 'udta'"));
    CTestMediaTools::WriteFile(MP4Helper::GetPendingPath(path), Hex("'MP4PEND1' 00"));
    auto file = std::make_shared<KTAVFile>();
    file->Open(path, true);
    EXPECT_EQ(MP4Helper::ReadMoovAtom(file), nullptr);
    // A partial journal is dropped and the file stays as it is.
    EXPECT_EQ(MP4Helper::RecoverMP4(path).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_FALSE(MP4Helper::HasPendingWrite(path));
    uint8_t* moov = MP4Helper::ReadMoovAtom(file);
    EXPECT_NE(moov, nullptr);
    std::free(moov);
}

INSTANTIATE_TEST_SUITE_P(Jobs, MP4InterruptedWriteTest, ::testing::Values(Job::Trim, Job::Udta),
                         [](const auto& info) { return info.param == Job::Trim ? "TrimMP4" : "UpdateUdtaAtom"; });
