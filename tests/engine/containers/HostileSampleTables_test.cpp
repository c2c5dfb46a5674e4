// Counts in a file that promise more samples than the file can hold: every
// reader answers a clear error before it allocates for them. Each reading
// runs in a child whose address space may grow by no more than 1 GiB, so a
// reader that tries fails its child instead of filling the machine. Large
// files are sparse: they cost no disk, and read as zeros where nothing was
// written.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>


#include "engine/buffers/KTAVFourCC.h"
#include "engine/containers/KTAVDemultiplexerMP4.h"
#include "engine/containers/MP4FileTracks.h"
#include "engine/containers/MP4Helper.h"
#include "engine/containers/MP4SampleLog.h"
#include "engine/core/KTAVFile.h"
#include "engine/manager/KTAVManager.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
uint64_t StatusBytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
    }
    return 0;
}

// The job's answer in a child with `headroom` more address space than it has
// now; -1 when the child did not end by itself, 100 when its resident memory
// grew by more than `resident` bytes, 101 when the job threw (a failed
// allocation, say).
int RunBounded(const std::function<int()>& job, uint64_t headroom = uint64_t{1} << 30, uint64_t resident = 0) {
    const pid_t pid = fork();
    if (pid == 0) {
        long pages = 0;
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
        const rlimit bound{limit, limit};
        setrlimit(RLIMIT_AS, &bound);
        // The peak starts again from what the child holds now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const uint64_t before = StatusBytes("VmRSS");
        int answer = 0;
        try {
            answer = job();
        } catch (...) {
            _exit(101);
        }
        if (resident > 0 && StatusBytes("VmHWM") > before + resident) _exit(100);
        _exit(answer);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file of `bytes` followed by a hole up to `length`.
void WriteSparse(const std::string& path, const Bytes& bytes, uint64_t length) {
    CTestMediaTools::WriteFile(path, bytes);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(length)), 0);
}

void PutU32(Bytes& bytes, size_t at, uint32_t value) { CQtAtom::WriteUInt32(bytes.data() + at, value); }

// An atom of the children, `hole` bytes longer than they are: the bytes that
// follow in the file belong to it.
Bytes Box(const char* type, std::initializer_list<Bytes> children, uint64_t hole = 0) {
    Bytes box = Concat({Bytes(4, 0), Bytes(type, type + 4)});
    for (const Bytes& child : children) box.insert(box.end(), child.begin(), child.end());
    PutU32(box, 0, static_cast<uint32_t>(box.size() + hole));
    return box;
}

// What the file player and the fuzz target ask of a demultiplexer: open,
// place at a few times, read. Its answer is the opening's code, or ErrNoData
// when an opened file gave no sample.
int OpenPlaceAndRead(const std::string& path) {
    auto demux = KTAVDemultiplexerMP4::Create();
    const int code = demux->InitTimeshiftBufferInterface(path).GetCode();
    if (code != KTAVResult::Ok) return code;
    int read = 0;
    for (int64_t at : {int64_t{0}, demux->GetRecordedDuration().GetMicroseconds() / 2}) {
        KTAVTimestamp position(at);
        demux->SetPosition(position);
        KTAVMediaBufferPtr buffer;
        for (int i = 0; i < 4; ++i) {
            read += demux->ReadVideo(buffer).Succeeded() ? 1 : 0;
            read += demux->ReadAudio(buffer).Succeeded() ? 1 : 0;
        }
    }
    demux->DeinitTimeshiftBufferInterface();
    return read > 0 ? code : KTAVResult::ErrNoData;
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

TEST(HostileSampleTables, SparseFilesStayWithinTheReadersMemory) {
    KTAVManager* manager = KTAVManager::GetInstance();
    if (!manager->GetMemoryPoolRAM()) manager->CreateMemoryPoolRAM();
    CTestTemporaryFolder folder("hostile-tables");
    // The audio track of four 1-byte samples (one chunk) of the seed.
    const std::string seedPath = SeedAsFile(folder, "demux_constant_sizes_held.mp4");
    const Bytes seed = CTestMediaTools::ReadFile(seedPath);
    const CTestMP4Walker walker(seed);
    const FoundAtom stsc = walker.InTrack("soun", "stsc");
    const FoundAtom stco = walker.InTrack("soun", "stco");
    ASSERT_TRUE(stsc.found() && stco.found());
    const Bytes ftyp = Slice(seed, 0, 0x1c);
    const size_t moovAt = 0x28;
    const Bytes moov = Slice(seed, moovAt, CQtAtom::ReadUInt32(&seed[moovAt]));

    // 900 M samples of one byte in a 900 MB 'mdat' behind the 'moov'.
    const std::string manySamples = folder.Path("900m-samples.mp4");
    {
        constexpr uint32_t kSamples = 900000000;
        Bytes m = moov;
        PutU32(m, stsc.offset - moovAt + 20, kSamples);
        PutU32(m, stco.offset - moovAt + 16, static_cast<uint32_t>(ftyp.size() + m.size() + 8));
        Bytes head = Concat({ftyp, m, Box("mdat", {}, kSamples)});
        WriteSparse(manySamples, head, head.size() + kSamples);
    }
    // A 'moov' of 1 GB: the seed's tracks, then nothing.
    const std::string largeMoov = folder.Path("1g-moov.mp4");
    {
        constexpr uint64_t kMoov = 1000000000;
        Bytes m = moov;
        PutU32(m, 0, static_cast<uint32_t>(kMoov));
        Bytes head = Concat({ftyp, m});
        WriteSparse(largeMoov, head, ftyp.size() + kMoov);
    }
    struct Case {
        const std::string& path;
        int code;
    };
    const Case cases[] = {{manySamples, KTAVResult::Ok}, {largeMoov, KTAVResult::ErrInsufficientMemory}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(RunBounded([&] { return OpenPlaceAndRead(c.path) == c.code ? 0 : 1; }, uint64_t{1} << 30, 64 * kMiB),
                  0);
        EXPECT_EQ(RunBounded(
                      [&] {
                          auto file = std::make_shared<KTAVFile>();
                          if (!file->Open(c.path, false).Succeeded()) return 2;
                          MP4FileTracks tracks;
                          KTAV_MP4::MP4Helper::GetTrackListFromStblAtom(file, tracks);
                          return 0;
                      },
                      uint64_t{1} << 30, 64 * kMiB),
                  0);
    }
}

TEST(HostileSampleTables, AMoovCostsNoMoreThanItsOwnSize) {
    // A 'moov' of 250 MiB, 8 KB on disk: an audio track whose sizes table
    // fills it (a hole, so every size is 0). Its chunk map agrees with it,
    // or holds the seed's four samples instead.
    constexpr uint64_t kHole = 250 * kMiB;
    constexpr uint32_t kSizes = static_cast<uint32_t>(kHole / 4);
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer shadows every byte written with several of its
    // own, so the copy's resident cost says nothing of the reader there.
    constexpr uint64_t kResidentBound = 0;
#else
    // The address sanitizer's shadow of the copy takes an eighth more.
    constexpr uint64_t kResidentBound = kHole + 64 * kMiB;
#endif
    CTestTemporaryFolder folder("hostile-tables");
    const std::string seedPath = SeedAsFile(folder, "demux_constant_sizes_held.mp4");
    const Bytes seed = CTestMediaTools::ReadFile(seedPath);
    const CTestMP4Walker walker(seed);
    auto copy = [&](const char* type) { return walker.Copy(walker.InTrack("soun", type)); };
    struct Case {
        const char* name;
        uint32_t samplesInChunk;
        int code;
    };
    const Case cases[] = {
        {"sizes-for-the-chunk.mp4", kSizes, KTAVResult::Ok},
        {"sizes-for-another-chunk-map.mp4", 4, KTAVResult::ErrInvalidFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stsz = Box("stsz", {Bytes(12, 0)}, kHole);
        PutU32(stsz, 16, kSizes);
        Bytes stsc = copy("stsc");
        ASSERT_EQ(CQtAtom::ReadUInt32(&stsc[12]), 1u);
        PutU32(stsc, 20, c.samplesInChunk);
        Bytes stco = copy("stco");
        PutU32(stco, 16, 0x1c + 8);
        const Bytes mdat = Box("mdat", {Bytes(4, 0)});
        const Bytes stbl = Box("stbl", {copy("stsd"), copy("stts"), stsc, stco, stsz}, kHole);
        const Bytes moov = Box(
            "moov", {Box("trak", {Box("mdia", {copy("mdhd"), copy("hdlr"), Box("minf", {stbl}, kHole)}, kHole)}, kHole)},
            kHole);
        const Bytes head = Concat({Slice(seed, 0, 0x1c), mdat, moov});
        const std::string path = folder.Path(c.name);
        WriteSparse(path, head, head.size() + kHole);
        EXPECT_EQ(RunBounded(
                      [&] {
                          auto demux = KTAVDemultiplexerMP4::Create();
                          const int code = demux->InitTimeshiftBufferInterface(path).GetCode();
                          const bool read = code != KTAVResult::Ok ||
                                            demux->GetAudioTrack().fTables.fSampleSizes.size() == kSizes;
                          return code == c.code && read ? 0 : 1;
                      },
                      uint64_t{1} << 30, kResidentBound),
                  0);
    }
}

TEST(HostileSampleTables, AnAllocationThatFailsIsARefusal) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Their allocators take the heap's address space up front, so a bound
    // on it makes no allocation fail.
    GTEST_SKIP() << "an address-space bound fails no allocation under a sanitizer";
#endif
    // An audio track whose 'stco' holds 32 M chunk offsets (a hole: 128 MB of
    // zeros), read with room for its 'moov' but not for the chunk list as
    // well.
    constexpr uint32_t kChunks = 32 << 20;
    constexpr uint64_t kHole = uint64_t{kChunks} * 4;
    CTestTemporaryFolder folder("hostile-tables");
    const std::string seedPath = SeedAsFile(folder, "demux_constant_sizes_held.mp4");
    const Bytes seed = CTestMediaTools::ReadFile(seedPath);
    const CTestMP4Walker walker(seed);
    auto copy = [&](const char* type) { return walker.Copy(walker.InTrack("soun", type)); };
    Bytes stco = Box("stco", {Bytes(8, 0)}, kHole);
    PutU32(stco, 12, kChunks);
    const Bytes mdat = Box("mdat", {Bytes(4, 0)});
    const Bytes stbl = Box("stbl", {copy("stsd"), copy("stts"), copy("stsc"), copy("stsz"), stco}, kHole);
    const Bytes moov =
        Box("moov", {Box("trak", {Box("mdia", {copy("mdhd"), copy("hdlr"), Box("minf", {stbl}, kHole)}, kHole)}, kHole)},
            kHole);
    const Bytes head = Concat({Slice(seed, 0, 0x1c), mdat, moov});
    const std::string path = folder.Path("32m-chunks.mp4");
    WriteSparse(path, head, head.size() + kHole);
    EXPECT_EQ(RunBounded([&] { return OpenPlaceAndRead(path) == KTAVResult::ErrInsufficientMemory ? 0 : 1; },
                         kHole + 32 * kMiB),
              0);
}
