/*
 * Keeps the process-wide validation switches, a per-thread kernel depth and the command log. The
 * switches are atomics read without a lock, while the log's lines are touched only under its
 * mutex. Turning logging off keeps the lines gathered so far until ClearLog empties them.
 */
#include "platform/metal/MTLValidation.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

thread_local int tKernelDepth = 0;
std::atomic<bool> gStrict{false};
std::atomic<bool> gSynchronous{false};
std::atomic<bool> gLogging{false};

std::mutex& LogMutex()
{
    // Never freed, so a thread that logs while the process exits still finds it.
    static std::mutex* const sMutex = new std::mutex();
    return *sMutex;
}

std::vector<std::string>& LogLines()
{
    static auto* const sLines = new std::vector<std::string>();
    return *sLines;
}

}  // namespace

namespace MTLValidation {

void Fail(const std::string& what)
{
    std::fprintf(stderr, "Metal validation failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// A count rather than a flag lets scopes nest: with two open, closing the inner one leaves 1,
// still in a kernel.
KernelScope::KernelScope() { ++tKernelDepth; }
KernelScope::~KernelScope() { --tKernelDepth; }
bool InKernel() { return tKernelDepth > 0; }

void SetStrict(bool strict) { gStrict.store(strict); }
bool IsStrict() { return gStrict.load(); }

void SetSynchronous(bool synchronous) { gSynchronous.store(synchronous); }
bool IsSynchronous() { return gSynchronous.load(); }

void SetLogging(bool on) { gLogging.store(on); }
bool IsLogging() { return gLogging.load(std::memory_order_relaxed); }

void Log(const std::string& line)
{
    if (!IsLogging())
        return;
    std::lock_guard<std::mutex> lock(LogMutex());
    LogLines().push_back(line);
}

std::vector<std::string> GetLog()
{
    std::lock_guard<std::mutex> lock(LogMutex());
    return LogLines();
}

void ClearLog()
{
    std::lock_guard<std::mutex> lock(LogMutex());
    LogLines().clear();
}

}  // namespace MTLValidation
