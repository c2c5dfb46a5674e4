#include "platform/foundation/NSBundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

bool IsFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folder of the running executable; empty when it cannot be read.
std::string ExecutableFolder()
{
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0)
        return std::string();
    std::string exe(path.data(), static_cast<size_t>(length));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

} // namespace

std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    static const std::shared_ptr<NSBundle> sMain(new NSBundle(true, ExecutableFolder()));
    return sMain;
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path)
{
    if (!IsFolder(path))
        return nullptr;
    return std::shared_ptr<NSBundle>(new NSBundle(false, path));
}

std::string NSBundle::bundlePath() const
{
    return mPath;
}

std::string NSBundle::resourcePath() const
{
    if (mIsMain) {
        const char* overridden = std::getenv("PONTARO_MAIN_BUNDLE_RESOURCES");
        if (overridden && *overridden)
            return overridden;
        return mPath.empty() ? std::string() : mPath + "/Resources";
    }
    const std::string contents = mPath + "/Contents/Resources";
    return IsFolder(contents) ? contents : mPath;
}

std::string NSBundle::pathForResource(const std::string& name, const std::string& type) const
{
    const std::string folder = resourcePath();
    if (folder.empty() || name.empty())
        return std::string();
    std::string path = folder + "/" + name;
    if (!type.empty())
        path += "." + type;
    // A bundle is a folder; every other resource is a file.
    const bool found = type == "bundle" ? IsFolder(path) : IsFile(path);
    return found ? path : std::string();
}
