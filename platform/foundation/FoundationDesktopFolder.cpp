#include "platform/foundation/FoundationDesktopFolder.h"

#include "platform/posix/PosixHomeDirectory.h"

#include <cstdlib>
#include <fstream>

namespace {

// The value of XDG_DESKTOP_DIR in a user-dirs file: a quoted absolute path or
// one starting with "$HOME"; empty when the file has no usable entry.
std::string DesktopEntry(const std::string& file, const std::string& home)
{
    std::ifstream in(file);
    std::string line;
    std::string found;
    const std::string key = "XDG_DESKTOP_DIR=";
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        if (value.size() < 2 || value.front() != '"')
            continue;
        size_t close = value.find('"', 1);
        if (close == std::string::npos)
            continue;
        value = value.substr(1, close - 1);
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty())
                continue;
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != '/') {
            continue;
        }
        found = value; // the last assignment wins, as when the file is sourced
    }
    while (found.size() > 1 && found.back() == '/')
        found.pop_back();
    return found;
}

} // namespace

std::vector<std::string> FoundationSearchDesktopFolders()
{
    std::string home = PosixHomeDirectory();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();

    std::string config;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
        config = configHome;
    else if (!home.empty())
        config = home + "/.config";

    std::string desktop = config.empty() ? std::string() : DesktopEntry(config + "/user-dirs.dirs", home);
    if (desktop.empty() && !home.empty())
        desktop = (home == "/" ? std::string() : home) + "/Desktop";
    if (desktop.empty())
        return {};
    return {desktop};
}
