/*
 * Sends each message either to an installed capture or, with a prefix, to standard error. One
 * mutex covers both the capture and the output, so lines from several threads do not mix.
 */
#include "platform/foundation/NSLogOutput.h"

#include "platform/foundation/NSProcessInfo.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::mutex& OutputMutex()
{
    // Never deleted, so logging from destructors of static objects at exit still finds a live
    // mutex; the capture is kept the same way.
    static auto* const sMutex = new std::mutex();
    return *sMutex;
}

NSLogOutput::Capture& CurrentCapture()
{
    static auto* const sCapture = new NSLogOutput::Capture();
    return *sCapture;
}

} // namespace

std::string NSLogOutput::LinePrefix()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps the part below one second: 12345 ms gives 345, printed as ".345".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char time[32];
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "%s.%03d ", time, static_cast<int>(millis));
    return prefix + NSProcessInfo::processInfo().processName() + "[" + std::to_string(getpid()) + ":" +
           std::to_string(static_cast<long>(syscall(SYS_gettid))) + "] ";
}

void NSLogOutput::Write(const std::string& message)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    if (CurrentCapture()) {
        // Called with the mutex held, so a capture must not call NSLog or SetCapture itself.
        CurrentCapture()(message);
        return;
    }
    const std::string line = LinePrefix() + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void NSLogOutput::SetCapture(Capture capture)
{
    std::lock_guard<std::mutex> lock(OutputMutex());
    CurrentCapture() = std::move(capture);
}
