#include "engine/core/KTAVFileLogger.h"

#include "engine/core/KTAVConstantsLogFiles.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/time/NoxTimeOfDayText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <utility>
#include <vector>

namespace {

// Open keeps fewer files than this in the recording-log folder.
constexpr size_t kOpenKeepFiles = 10;
const char* const kTempSuffix = "_TEMP";

const char* LevelTag(int level)
{
    switch (level) {
    case 0:
        return "ERR";
    case 1:
        return "wrn";
    default:
        return "   ";
    }
}

std::string LocalTimeText(const char* format, size_t size)
{
    std::vector<char> text(size, '\0');
    time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local) != nullptr)
        strftime(text.data(), text.size(), format, &local);
    return std::string(text.data());
}

// A rename that never replaces an existing file: a file already under the
// new name (a stray "_TEMP" or trace log) would otherwise be lost.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the flag: a new link fails when the name exists.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

std::string TraceLogName(size_t number, bool temp)
{
    char digits[32];
    snprintf(digits, sizeof(digits), "%02zu", number);
    std::string name = kKTAVLogFilePrefix + digits + kKTAVLogFileExtension;
    if (temp)
        name += kTempSuffix;
    return name;
}

// Names with their modification times, oldest first; ties by name, so the
// order is the same on every run.
std::vector<std::string> OldestFirst(const std::string& folder, std::vector<std::string> names)
{
    std::vector<std::pair<int64_t, std::string>> dated;
    dated.reserve(names.size());
    for (std::string& name : names)
        dated.emplace_back(NoxFile_GetModificationTime(NoxFile_CombinePath(folder, name)), std::move(name));
    std::sort(dated.begin(), dated.end());
    std::vector<std::string> ordered;
    ordered.reserve(dated.size());
    for (auto& entry : dated)
        ordered.push_back(std::move(entry.second));
    return ordered;
}

} // namespace

KTAVFileLogger::KTAVFileLogger() = default;

KTAVFileLogger::~KTAVFileLogger()
{
    Close();
}

bool KTAVFileLogger::Open(const std::string& folder, const std::string&)
{
    if (!NoxFile_DirectoryExists(folder))
        NoxFile_CreateDirectory(folder, true);

    std::vector<std::string> names;
    NoxFile_ListDirectory(folder, names, false);
    std::sort(names.begin(), names.end(), std::greater<std::string>());
    while (names.size() >= kOpenKeepFiles) {
        NoxFile_Delete(NoxFile_CombinePath(folder, names.back()));
        names.pop_back();
    }

    const std::string stamp = LocalTimeText("%Y-%m-%d %H-%M-%S", 54);
    CNoxThreadMutexLocker locker(mMutex);
    if (mFile != nullptr) {
        fclose(mFile);
        mFile = nullptr;
        mPath.clear();
    }
    char name[1024];
    snprintf(name, sizeof(name), "%s.log", stamp.c_str());
    const std::string path = NoxFile_CombinePath(folder, name);
    mFile = fopen(path.c_str(), "w");
    if (mFile != nullptr)
        mPath = path;
    return mFile != nullptr;
}

void KTAVFileLogger::Log(int level, const char* format, ...)
{
    char message[512] = {};
    if (format != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        vsnprintf(message, sizeof(message), format, arguments);
        va_end(arguments);
    }
    CNoxThreadMutexLocker locker(mMutex);
    if (mFile == nullptr)
        return;
    char timeText[32] = {};
    FormatLogTimeOfDay(timeText, sizeof(timeText));
    fprintf(mFile, "%s %s %s\n", timeText, LevelTag(level), message);
}

void KTAVFileLogger::Close()
{
    CNoxThreadMutexLocker locker(mMutex);
    if (mFile != nullptr) {
        fclose(mFile);
        mFile = nullptr;
        mPath.clear();
    }
}

bool KTAVFileLogger::IsOpen()
{
    CNoxThreadMutexLocker locker(mMutex);
    return mFile != nullptr;
}

std::string KTAVFileLogger::GetPath()
{
    CNoxThreadMutexLocker locker(mMutex);
    return mPath;
}

void KTAVFileLogger::RotateLogFolder(const std::string& folder, const std::string&, int64_t maximum)
{
    if (NoxFile_DirectoryExists(folder)) {
        PruneLogFolder(folder, maximum);
        RenumberLogFiles(folder);
    } else {
        NoxFile_CreateDirectory(folder, true);
    }
    // The engine's diagnostics keep no log; the line is built and dropped.
    char line[256];
    snprintf(line, sizeof(line), "logfile %s", NoxFile_CombinePath(folder, kKTAVLogFileName).c_str());
    (void)LocalTimeText("%c", 64);
}

void KTAVFileLogger::PruneLogFolder(const std::string& folder, int64_t maximum)
{
    if (maximum <= 0)
        return;
    try {
        std::vector<std::string> names;
        if (!NoxFile_ListDirectory(folder, names, false))
            return;
        if (static_cast<int64_t>(names.size()) < maximum)
            return;
        std::vector<std::string> ordered = OldestFirst(folder, std::move(names));
        const size_t deleteCount = ordered.size() - static_cast<size_t>(maximum - 1);
        for (size_t i = 0; i < deleteCount; ++i)
            NoxFile_Delete(NoxFile_CombinePath(folder, ordered[i]));
    } catch (...) {
    }
}

void KTAVFileLogger::RenumberLogFiles(const std::string& folder)
{
    try {
        std::vector<std::string> names;
        if (!NoxFile_ListDirectory(folder, names, false))
            return;
        std::vector<std::string> ordered = OldestFirst(folder, std::move(names));

        // Two passes, so that no new name lands on a file not yet moved.
        const size_t count = ordered.size();
        for (size_t i = 0; i < count; ++i) {
            const std::string target = TraceLogName(count - i, true);
            if (ordered[i] != target)
                RenameNoReplace(NoxFile_CombinePath(folder, ordered[i]), NoxFile_CombinePath(folder, target));
        }
        for (size_t number = count; number >= 1; --number) {
            const std::string from = NoxFile_CombinePath(folder, TraceLogName(number, true));
            if (NoxFile_Exists(from))
                RenameNoReplace(from, NoxFile_CombinePath(folder, TraceLogName(number, false)));
        }
    } catch (...) {
    }
}
