/*
 * Formats a message of any length in two passes, first measuring and then writing, and hands it to
 * NSLogOutput.
 */
#include "platform/foundation/NSLog.h"

#include "platform/foundation/NSLogOutput.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void NSLog(const char* format, ...)
{
    if (format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    // Measuring uses up a va_list, so it works on a copy.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    if (length > 0) {
        // The extra byte is for the terminating zero, trimmed off afterwards.
        message.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(message.data(), message.size(), format, args);
        message.resize(static_cast<size_t>(length));
    }
    va_end(args);
    NSLogOutput::Write(message);
}
