/*
 * Finds a user's folders from the assignments in "user-dirs.dirs", falling back to a named folder
 * in the home. FoundationUserFolder gets the home folder once and hands it to the entry look-up,
 * which needs it for the default config path and to expand "$HOME". No path is checked for
 * existence.
 */
#include "platform/foundation/FoundationUserDirs.h"

#include "platform/posix/PosixHomeDirectory.h"

#include <cstdlib>
#include <fstream>

namespace {

void DropTrailingSlashes(std::string& path)
{
    // The size check keeps the root: "/home/user//" becomes "/home/user", but "/" stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

} // namespace

std::string FoundationHomeFolder()
{
    std::string home = PosixHomeDirectory();
    DropTrailingSlashes(home);
    return home;
}

std::string FoundationUserDirsEntry(const std::string& key, const std::string& home)
{
    std::string config;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset.
    if (configHome != nullptr && configHome[0] == '/')
        config = configHome;
    else if (!home.empty())
        config = home + "/.config";
    if (config.empty())
        return std::string();

    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    const std::string prefix = key + "=";
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(start + prefix.size());
        if (value.size() < 2 || value.front() != '"')
            continue;
        size_t close = value.find('"', 1);
        if (close == std::string::npos)
            continue;
        value = value.substr(1, close - 1);
        // With home "/home/user", "$HOME/Desktop" becomes "/home/user/Desktop". "$HOMES/x" fails
        // the test of the sixth character and is then skipped as not absolute.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty())
                continue;
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;
        }
        found = value; // the last assignment wins, as when the file is sourced
    }
    DropTrailingSlashes(found);
    return found;
}

std::string FoundationUserFolder(const std::string& key, const std::string& fallbackName)
{
    const std::string home = FoundationHomeFolder();
    std::string folder = FoundationUserDirsEntry(key, home);
    if (folder.empty() && !home.empty())
        folder = (home == "/" ? std::string() : home) + "/" + fallbackName;
    return folder;
}
