#pragma once

// The engine's standard-folder hooks, answered the Linux way; the file
// utilities and the engine's folders build on them.

#include "platform/posix/PosixHomeDirectory.h"

#include <cstdlib>
#include <string>

namespace KTAVPlatformDirectoriesDetail {

// An environment value that names an absolute folder; empty otherwise, since
// relative values of these variables are to be ignored.
inline std::string AbsoluteEnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::string();
    return value;
}

inline std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace KTAVPlatformDirectoriesDetail

// Linux has no single folder of installed applications.
inline std::string GetApplicationsDirectoryPlatformSpecific()
{
    return std::string();
}

// User domain: $XDG_DATA_HOME, else ~/.local/share. Local domain: the first
// folder of $XDG_DATA_DIRS, else /usr/local/share.
inline std::string GetApplicationSupportDirectoryPlatformSpecific(bool localDomain)
{
    using namespace KTAVPlatformDirectoriesDetail;
    if (localDomain) {
        std::string dirs = AbsoluteEnvironmentFolder("XDG_DATA_DIRS");
        std::string first = dirs.substr(0, dirs.find(':'));
        return first.empty() ? std::string("/usr/local/share") : WithoutTrailingSlashes(first);
    }
    std::string dataHome = AbsoluteEnvironmentFolder("XDG_DATA_HOME");
    if (!dataHome.empty())
        return WithoutTrailingSlashes(dataHome);
    std::string home = PosixHomeDirectory();
    if (home.empty())
        return std::string();
    return WithoutTrailingSlashes(home) + "/.local/share";
}

// $TMPDIR, else /tmp; never with a trailing "/".
inline std::string GetTemporaryDirectoryPlatformSpecific()
{
    using namespace KTAVPlatformDirectoriesDetail;
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] == '\0')
        return "/tmp";
    return WithoutTrailingSlashes(tmp);
}
