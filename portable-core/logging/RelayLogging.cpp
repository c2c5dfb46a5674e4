/*
 * Formats log lines, hands them to a logger and holds the process-wide logger. The printf forms
 * all go through RelayLoggerVPrintf, the text forms through the raw-pointer overload. The
 * process-wide logger sits beside a flag and a spin lock: the first lookup fills it with the
 * GlobalRelayLogger unless SetGlobalRelayLogger came earlier, and later lookups read only the
 * flag.
 */
#include "portable-core/logging/RelayLogging.h"

#include <atomic>
#include <cstdio>

#include "portable-core/logging/GlobalRelayLogger.h"
#include "portable-core/text/CLogText.h"
#include "portable-core/threads/CSpinLockGuard.h"

namespace {

constexpr int kFormatBufferSize = 4095;

struct ProcessLogger {
    CCountedPtr<CRelayLogger> logger;
    std::atomic<bool> filled{false};
    int lock = 0;
};

// Never destroyed: engine threads may still log while the process exits.
ProcessLogger& GetProcessLogger()
{
    static ProcessLogger* const processLogger = new ProcessLogger();
    return *processLogger;
}

}  // namespace

int RelayLoggerVPrintf(CRelayLogger* logger, const char* origin, int level, const char* fmt, va_list args)
{
    char buffer[kFormatBufferSize];
    int length = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    // A formatting error becomes an empty line, which is still relayed.
    if (length < 0)
        length = 0;
    // vsnprintf returns the length the whole text needs, not what was stored: a 5000-character
    // line yields 5000 and is cut to the 4094 characters in the buffer.
    if (length > kFormatBufferSize - 1)
        length = kFormatBufferSize - 1;
    buffer[length] = '\0';
    return logger ? logger->Relay(origin, level, buffer, length) : length;
}

int RelayLoggerPrintf(CRelayLogger* logger, const char* origin, int level, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int result = RelayLoggerVPrintf(logger, origin, level, fmt, args);
    va_end(args);
    return result;
}

int RelayLoggerPrintf(const CCountedPtr<CRelayLogger>& logger, const char* origin, int level, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int result = RelayLoggerVPrintf(logger.get(), origin, level, fmt, args);
    va_end(args);
    return result;
}

int RelayLoggerText(CRelayLogger* logger, const char* origin, int level, const CLogText& text)
{
    if (text.IsEmpty())
        return 0;
    return logger ? logger->Relay(origin, level, text.GetText(), text.GetLength()) : text.GetLength();
}

int RelayLoggerText(const CCountedPtr<CRelayLogger>& logger, const char* origin, int level, const CLogText& text)
{
    return RelayLoggerText(logger.get(), origin, level, text);
}

void EnsureGlobalRelayLogger()
{
    ProcessLogger& process = GetProcessLogger();
    if (process.filled.load(std::memory_order_acquire))
        return;
    CSpinLockGuard guard(&process.lock, true);
    // Another thread may have filled it while this one waited for the lock.
    if (process.filled.load(std::memory_order_relaxed))
        return;
    process.logger = GlobalRelayLogger::GetInstance();
    // Stored after the logger, with release order, so a thread that reads true without the lock
    // also sees the pointer.
    process.filled.store(true, std::memory_order_release);
}

const CCountedPtr<CRelayLogger>& GetGlobalRelayLogger()
{
    EnsureGlobalRelayLogger();
    return GetProcessLogger().logger;
}

void SetGlobalRelayLogger(CCountedPtr<CRelayLogger>& previous, const CCountedPtr<CRelayLogger>& logger)
{
    ProcessLogger& process = GetProcessLogger();
    // Copied before previous is written, so one pointer object may serve as both arguments.
    CCountedPtr<CRelayLogger> replacement = logger;
    {
        CSpinLockGuard guard(&process.lock, true);
        previous = std::move(process.logger);
        process.logger = std::move(replacement);
        // Also set here so that a later EnsureGlobalRelayLogger does not put the default over the
        // installed logger.
        process.filled.store(true, std::memory_order_release);
    }
}
