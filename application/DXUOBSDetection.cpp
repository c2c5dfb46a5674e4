/*
 * Answers questions about OBS Studio by giving the workspace its bundle identifier; the
 * installation check and the version then look at the path found.
 */
#include "application/DXUOBSDetection.h"

#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSBundle.h"

#include <sys/stat.h>

std::optional<std::string> DXUOBSApplicationPath()
{
    const std::string path = NSWorkspace::sharedWorkspace().URLForApplicationWithBundleIdentifier(kDXUOBSBundleIdentifier);
    if (path.empty())
        return std::nullopt;
    return path;
}

bool DXUIsOBSInstalled()
{
    const std::optional<std::string> path = DXUOBSApplicationPath();
    struct stat info {};
    // A path the system still knows need not exist any more, so the disk is asked too.
    return path && stat(path->c_str(), &info) == 0;
}

std::optional<std::string> DXUOBSVersion()
{
    const std::optional<std::string> path = DXUOBSApplicationPath();
    if (!path)
        return std::nullopt;
    const std::shared_ptr<NSBundle> bundle = NSBundle::bundleWithPath(*path);
    if (!bundle)
        return std::nullopt;
    const nlohmann::json info = bundle->infoDictionary();
    const auto version = info.find("CFBundleShortVersionString");
    // Only text is accepted; a version stored as a number counts as none.
    if (version == info.end() || !version->is_string())
        return std::nullopt;
    return version->get<std::string>();
}

bool DXUIsOBSRunning()
{
    return !NSWorkspace::sharedWorkspace().runningApplicationsWithBundleIdentifier(kDXUOBSBundleIdentifier).empty();
}
