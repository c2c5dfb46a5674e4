// Counts in a file that promise more samples than the file can hold: every
// reader answers a clear error before it allocates for them. Each reading
// runs in a child whose address space may grow by no more than 1 GiB, so a
// reader that tries fails its child instead of filling the machine.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/buffers/KTAVFourCC.h"
#include "engine/containers/KTAVDemultiplexerMP4.h"
#include "engine/containers/MP4FileTracks.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4SampleLog.h"
#include "engine/core/KTAVFile.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

namespace {

// The job's answer in a child with 1 GiB more address space than it has now;
// -1 when the child did not end by itself (an allocation that threw, say).
int RunBounded(const std::function<int()>& job) {
    const pid_t pid = fork();
    if (pid == 0) {
        long pages = 0;
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{1} << 30);
        const rlimit bound{limit, limit};
        setrlimit(RLIMIT_AS, &bound);
        _exit(job());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The demultiplexer's fuzz seeds: a leading byte chooses the reader, the rest
// is the file.
std::string SeedAsFile(const CTestTemporaryFolder& folder, const char* seed) {
    const auto bytes = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath(std::string("fuzz/mp4_demux/") + seed));
    const std::string path = folder.Path(seed);
    CTestMediaTools::WriteFile(path, std::vector<uint8_t>(bytes.begin() + 1, bytes.end()));
    return path;
}

}  // namespace

TEST(HostileSampleTables, ConstantSizesForMoreSamplesThanTheFileHolds) {
    // One audio track of 1-byte samples in an 'mdat' of 4 bytes.
    struct Case {
        const char* seed;
        int code;
    };
    const Case cases[] = {
        {"demux_stsc_4g_samples.mp4", KTAVResult::ErrInvalidFormat},           // one chunk of 2^32 - 1
        {"demux_stsc_2g_samples_2_chunks.mp4", KTAVResult::ErrInvalidFormat},  // two of 2^31 - 1
        {"demux_constant_sizes_held.mp4", KTAVResult::Ok},                     // four samples
    };
    CTestTemporaryFolder folder("hostile-tables");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        const std::string path = SeedAsFile(folder, c.seed);
        // The demultiplexer (file player, trimming, conversion) and the track
        // list of the trimming helpers.
        EXPECT_EQ(RunBounded([&] {
                      auto demux = KTAVDemultiplexerMP4::Create();
                      const int code = demux->InitTimeshiftBufferInterface(path).GetCode();
                      const bool read = code != KTAVResult::Ok || demux->GetAudioTrack().HasTables();
                      return code == c.code && read ? 0 : 1;
                  }),
                  0);
        EXPECT_EQ(RunBounded([&] {
                      auto file = std::make_shared<KTAVFile>();
                      if (!file->Open(path, false).Succeeded()) return 2;
                      MP4FileTracks tracks;
                      return KTAV_MP4::MP4Helper::GetTrackListFromStblAtom(file, tracks).GetCode() == c.code ? 0 : 1;
                  }),
                  0);
    }
}

TEST(HostileSampleTables, SampleLogWhoseOffsetWrapsPastTheFileEnd) {
    CTestTemporaryFolder folder("hostile-tables");
    const std::string path = folder.Path("cut.mp4");
    CTestMediaTools::WriteFile(path, std::vector<uint8_t>(64, 0));
    {
        KTAV_MP4::MP4SampleLog log;
        ASSERT_TRUE(log.Open(path, 2, KTAVMakeFourCC("H264"), 16).Succeeded());
        // A sample of almost 4 GiB whose end, summed in 64 bits, wraps to 16.
        log.AddSample(1, 0xFFFFFFFF00000110ull, 0xFFFFFF00u, true);
        log.Flush(true);
        log.Close();
    }
    EXPECT_EQ(RunBounded([&] {
                  return KTAV_MP4::MP4Helper::RecoverMP4(path).GetCode() == KTAVResult::ErrInvalidFormat ? 0 : 1;
              }),
              0);
}
