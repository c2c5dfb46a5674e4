#pragma once

// Numeric settings from the environment, read the same way everywhere: an
// unset or empty variable gives the fallback; a value that is not a number
// as a whole (or not a whole number where one is asked for), or lies outside
// [minimum, maximum], is reported with the variable's name and value, and
// the fallback is used. Header only, so that the stand-in runtimes, which
// are libraries of their own, read their settings the same way.

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// Where the reports go: standard error, until a higher layer installs its
// log (the application installs NSLog before any thread is made).
using PosixEnvironmentReporter = void (*)(const std::string& message);

inline std::atomic<PosixEnvironmentReporter>& PosixEnvironmentReporterSlot()
{
    static std::atomic<PosixEnvironmentReporter> reporter{nullptr};
    return reporter;
}

inline void PosixSetEnvironmentReporter(PosixEnvironmentReporter reporter)
{
    PosixEnvironmentReporterSlot().store(reporter);
}

// How a value appears in a report: its first 256 characters (a UTF-8
// sequence is never split), then "..." when more followed, so that an
// enormous value does not make an enormous log line.
inline std::string PosixEnvironmentValueForReport(const char* text)
{
    constexpr size_t kShownCharacters = 256;
    size_t characters = 0;
    size_t end = 0;
    for (; text[end] != '\0'; ++end) {
        const bool startsCharacter = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        if (startsCharacter && characters++ == kShownCharacters)
            return std::string(text, end) + "...";
    }
    return std::string(text, end);
}

// Hands a report to the installed reporter, else to standard error.
inline void PosixReportEnvironment(const std::string& message)
{
    if (const PosixEnvironmentReporter reporter = PosixEnvironmentReporterSlot().load())
        reporter(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

// The report of a value outside its range, in the one form that the
// environment's and the settings file's numbers share: NAME="text" is not a
// number from minimum to maximum; the default, fallback, is used. With
// aboveMinimum the minimum itself is outside the range.
inline std::string PosixOutOfRangeMessage(const std::string& name, const std::string& text, double fallback,
                                          double minimum, double maximum, bool wholeNumber,
                                          bool aboveMinimum = false)
{
    char range[128];
    std::snprintf(range, sizeof(range), "%s %s %.15g %s %.15g", wholeNumber ? "a whole number" : "a number",
                  aboveMinimum ? "above" : "from", minimum, aboveMinimum ? "up to" : "to", maximum);
    char defaultText[32];
    std::snprintf(defaultText, sizeof(defaultText), "%.15g", fallback);
    return name + "=\"" + PosixEnvironmentValueForReport(text.c_str()) + "\" is not " + range + "; the default, " +
           defaultText + ", is used";
}

inline double PosixEnvironmentNumber(const char* name, double fallback, double minimum, double maximum,
                                     bool wholeNumber = false)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    const bool parsed = end != text && *end == '\0' && errno == 0 && std::isfinite(value);
    if (parsed && value >= minimum && value <= maximum && (!wholeNumber || value == std::floor(value)))
        return value;
    PosixReportEnvironment(PosixOutOfRangeMessage(name, text, fallback, minimum, maximum, wholeNumber));
    return fallback;
}

inline long PosixEnvironmentInteger(const char* name, long fallback, long minimum, long maximum)
{
    return static_cast<long>(PosixEnvironmentNumber(name, static_cast<double>(fallback), static_cast<double>(minimum),
                                                    static_cast<double>(maximum), true));
}
