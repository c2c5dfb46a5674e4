/*
 * Keeps a list of autostart programs as .desktop files in one folder. snapshot reads the folder
 * and gives each item its file's path as storage; remove deletes the file at that path, and
 * insertLast writes a new one. The folder is read anew for each snapshot. With an empty folder
 * name the snapshot is empty and an insert is refused.
 */
#include "platform/coreservices/LSAutostartFileList.h"

#include "platform/coreservices/LSDesktopEntry.h"
#include "platform/posix/PosixReadRegularFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

constexpr size_t kLargestEntry = 64 * 1024;

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The text has to be longer than the suffix, so a bare suffix is no match.
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A regular file's text; none when unreadable or too large to be an entry.
std::optional<std::string> ReadEntry(const std::string& path)
{
    struct stat info {};
    // A folder or pipe named like an entry is dropped before it is opened. A file of exactly 65536
    // bytes still passes.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > kLargestEntry)
        return std::nullopt;
    // Read through the opened file's own type and size: one swapped in
    // after the check is neither waited on nor read whole.
    std::string text;
    if (PosixReadRegularFile(path, text) != 0 || text.size() > kLargestEntry)
        return std::nullopt;
    return text;
}

bool MakeFolders(const std::string& folder)
{
    // mkdir makes one level at a time, so parents come first: for /home/u/.config this tries
    // /home, /home/u and then the whole path. Starting at 1 skips the leading slash, and levels
    // that exist already are fine.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

} // namespace

std::string LSAutostartFileList::DefaultFolder()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG base directory rules ask, and HOME is tried next.
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/autostart";
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/autostart";
    return std::string();
}

std::vector<LSSharedFileListItem> LSAutostartFileList::snapshot()
{
    std::vector<std::string> names;
    if (DIR* dir = mFolder.empty() ? nullptr : opendir(mFolder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name[0] != '.' && EndsWith(name, ".desktop"))
                names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order; sorting makes the same files give the same list.
    std::sort(names.begin(), names.end());
    std::vector<LSSharedFileListItem> items;
    for (const std::string& name : names) {
        const std::string path = mFolder + "/" + name;
        const std::optional<std::string> text = ReadEntry(path);
        const std::optional<LSDesktopEntry> entry = text ? LSDesktopEntry::Parse(*text) : std::nullopt;
        // A file that fails one of these tests is skipped by itself, and the others are still
        // listed.
        if (!entry || entry->type != "Application" || entry->hidden || entry->program.empty())
            continue;
        items.push_back({entry->name, LSFileURLForPath(entry->program), path});
    }
    return items;
}

bool LSAutostartFileList::remove(const LSSharedFileListItem& item)
{
    // Only the folder's own entries.
    if (item.storage.rfind(mFolder + "/", 0) != 0 || item.storage.find('/', mFolder.size() + 1) != std::string::npos)
        return false;
    return unlink(item.storage.c_str()) == 0;
}

bool LSAutostartFileList::insertLast(const std::string& displayName, const std::string& path)
{
    const std::optional<std::string> text = LSDesktopEntry::Make(displayName, path);
    if (!text || mFolder.empty() || !MakeFolders(mFolder))
        return false;
    // Tries pontaro.desktop, then pontaro-2.desktop up to pontaro-999.desktop.
    for (int number = 1; number < 1000; ++number) {
        const std::string file =
            mFolder + (number == 1 ? std::string("/pontaro.desktop") : "/pontaro-" + std::to_string(number) + ".desktop");
        // Never over another file: O_EXCL takes a free name or fails.
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a taken name moves on to the next number; another error, such as a folder without
        // write permission, ends the search.
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // A short write counts as a failure. The file is closed either way, and a write error may
        // show up only at close.
        const bool written = write(fd, text->data(), text->size()) == static_cast<ssize_t>(text->size());
        const bool closed = close(fd) == 0;
        if (written && closed)
            return true;
        // Takes the incomplete file away so that a later snapshot doesn't find it.
        unlink(file.c_str());
        return false;
    }
    return false;
}
