// The main road as README's run command runs it: the program on its embedded
// defaults (the simulated device at 1080p59.94 "YUY2", the stand-in NDI
// runtime reporting one receiver), measured in windows of 5 s after 10 s of
// warm-up. Per picture of the canvas (59.94 a second) it reports
//  - the engine's CPU: every thread of the program but the simulated bus's
//    ("usb_sim_bus", where the simulated device makes its stream), with the
//    stand-in runtime writing nothing (its checks off): the USB reader's
//    copy, the parser, the processor and the NDI sink;
//  - the whole program's CPU, the stand-in writing its checks into a
//    temporary folder as the run command has it;
// each beside one memcpy of a picture's 4,147,200 bytes from DRAM-sized data,
// timed in turns with the program: during each window, a few copies every
// 100 ms, each timed alone, their median that window's peer (so the copy sees
// the machine as the program does, busy or quiet). The ratio is the number of
// such copies the road costs. Counter "rss_mb": the program's resident memory
// at the window's end.

#include "BenchPeers.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kCanvasRate = 60000.0 / 1001.0;
constexpr size_t kPictureBytes = size_t{1920} * 1080 * 2;
constexpr auto kWarmUp = std::chrono::seconds(10);
constexpr auto kWindow = std::chrono::seconds(5);
constexpr auto kCopyEvery = std::chrono::milliseconds(100);
constexpr int kCopiesABurst = 2;

struct ThreadTime {
    std::string name;
    int64_t ns = 0;
};

// CPU time of each of a process's threads, in nanoseconds, by thread id.
std::map<int, ThreadTime> ThreadTimes(pid_t pid)
{
    std::map<int, ThreadTime> times;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return times;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::ifstream schedstat(task + "/schedstat");
        ThreadTime time;
        if (!std::getline(comm, time.name) || !(schedstat >> time.ns))
            continue;
        times[std::atoi(entry->d_name)] = time;
    }
    closedir(folder);
    return times;
}

int64_t ResidentKB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return 0;
}

// The program, started on its embedded defaults in a folder of its own and
// stopped with SIGTERM as a terminal's user would.
class ProgramRun {
public:
    explicit ProgramRun(bool checks)
    {
        char folder[] = "/tmp/pontaro-road-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        mFolder = folder;
        const std::string output = mFolder + "/ndi-output";
        mPid = fork();
        if (mPid == 0) {
            setenv("XDG_DATA_HOME", (mFolder + "/data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (mFolder + "/config").c_str(), 1);
            setenv("NDI_RUNTIME_DIR_V3", PONTARO_NDI_RUNTIME_FOLDER "/standin", 1);
            setenv("PONTARO_NDI_SIM_RECEIVERS", "1", 1);
            setenv("PONTARO_NDI_SIM_KEEP_PICTURES", "0", 1);
            if (checks)
                setenv("PONTARO_NDI_SIM_OUTPUT", output.c_str(), 1);
            else
                unsetenv("PONTARO_NDI_SIM_OUTPUT");
            const int in = open("/dev/null", O_RDONLY);
            const int log = open((mFolder + "/log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in >= 0)
                dup2(in, 0);
            if (log >= 0) {
                dup2(log, 1);
                dup2(log, 2);
            }
            execl(PONTARO_PROGRAM, PONTARO_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(kWarmUp);
    }

    ~ProgramRun()
    {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 100 && waitpid(mPid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (waitpid(mPid, &status, WNOHANG) == 0) {
                kill(mPid, SIGKILL);
                waitpid(mPid, &status, 0);
            }
        }
        if (!mFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mFolder, ignored);
        }
    }

    bool Running() const { return mPid > 0 && kill(mPid, 0) == 0; }
    pid_t Pid() const { return mPid; }

private:
    std::string mFolder;
    pid_t mPid = -1;
};

// One picture's bytes copied from and into frames' worth of DRAM walked in
// turn, as the road meets them.
class PictureCopies {
public:
    PictureCopies() : mIn(kPictureBytes * kFrames), mOut(kPictureBytes * kFrames)
    {
        for (size_t i = 0; i < mIn.size(); ++i)
            mIn[i] = static_cast<uint8_t>(i * 7);
        std::fill(mOut.begin(), mOut.end(), uint8_t{1});
    }

    // Seconds of one copy.
    double TimedCopy()
    {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(mOut.data() + kPictureBytes * static_cast<size_t>((mTurn + 5) % kFrames),
                    mIn.data() + kPictureBytes * static_cast<size_t>(mTurn % kFrames), kPictureBytes);
        benchmark::ClobberMemory();
        ++mTurn;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    static constexpr int kFrames = 16;
    std::vector<uint8_t> mIn;
    std::vector<uint8_t> mOut;
    int mTurn = 0;
};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Window {
    double cpuPerPicture = 0.0; // seconds
    double copy = 0.0;          // seconds, median of the window's copies
};

// CPU per canvas picture over one window, the threads named `left out` not
// counted, and the median memcpy of a picture timed during that window.
Window MeasureWindow(pid_t pid, const std::string& leftOut, PictureCopies& copies)
{
    const std::map<int, ThreadTime> before = ThreadTimes(pid);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + kWindow;
    std::vector<double> copySeconds;
    for (auto next = start + kCopyEvery / 2; next < end; next += kCopyEvery) {
        std::this_thread::sleep_until(next);
        for (int i = 0; i < kCopiesABurst; ++i)
            copySeconds.push_back(copies.TimedCopy());
    }
    std::this_thread::sleep_until(end);
    const std::map<int, ThreadTime> after = ThreadTimes(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int64_t ns = 0;
    for (const auto& [tid, time] : after) {
        if (!leftOut.empty() && time.name == leftOut)
            continue;
        const auto was = before.find(tid);
        ns += time.ns - (was != before.end() ? was->second.ns : 0);
    }
    Window window;
    window.cpuPerPicture = static_cast<double>(ns) * 1e-9 / (seconds * kCanvasRate);
    window.copy = Median(std::move(copySeconds));
    return window;
}

void RunRoad(benchmark::State& state, bool checks, const std::string& leftOut)
{
    // One program for all repetitions of a row; a new row starts its own.
    static std::unique_ptr<ProgramRun> program;
    static bool programChecks = false;
    if (!program || programChecks != checks || !program->Running()) {
        program.reset();
        program = std::make_unique<ProgramRun>(checks);
        programChecks = checks;
    }
    static PictureCopies copies;
    {
        // Ours: the CPU per picture; the peer: one memcpy of a picture.
        PontaroBenchTurns turns(state, 1.0);
        for (auto _ : state) {
            if (!program->Running()) {
                state.SkipWithError("the program stopped");
                break;
            }
            const Window window = MeasureWindow(program->Pid(), leftOut, copies);
            turns.TurnOf(window.cpuPerPicture, window.copy);
        }
    }
    state.counters["rss_mb"] = static_cast<double>(ResidentKB(program->Pid())) / 1024.0;
}

void BM_EngineRoadCPUPerPicture(benchmark::State& state)
{
    RunRoad(state, false, "usb_sim_bus");
}

void BM_ProgramCPUPerPicture(benchmark::State& state)
{
    RunRoad(state, true, "");
}

} // namespace

BENCHMARK(BM_EngineRoadCPUPerPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProgramCPUPerPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

PONTARO_BENCH_PEER("Engine road CPU per 1080p59.94 picture vs memcpy of a picture from DRAM",
                   "BM_EngineRoadCPUPerPicture/iterations:1/repeats:5/manual_time",
                   "BM_EngineRoadCPUPerPicture/iterations:1/repeats:5/manual_time:peer");
PONTARO_BENCH_PEER("Whole program CPU per 1080p59.94 picture vs memcpy of a picture from DRAM",
                   "BM_ProgramCPUPerPicture/iterations:1/repeats:5/manual_time",
                   "BM_ProgramCPUPerPicture/iterations:1/repeats:5/manual_time:peer");
