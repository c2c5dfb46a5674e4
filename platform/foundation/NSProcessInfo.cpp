#include "platform/foundation/NSProcessInfo.h"

#include <atomic>
#include <cstdio>
#include <fstream>

#include <sys/utsname.h>
#include <unistd.h>
#include <uuid/uuid.h>

NSProcessInfo& NSProcessInfo::processInfo()
{
    static NSProcessInfo sInfo;
    return sInfo;
}

std::string NSProcessInfo::processName() const
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

int NSProcessInfo::processIdentifier() const
{
    return static_cast<int>(getpid());
}

std::string NSProcessInfo::globallyUniqueString() const
{
    static std::atomic<unsigned long long> sCount{0};
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "-%d-%016llX", processIdentifier(), sCount.fetch_add(1) + 1);
    return std::string(text) + suffix;
}

void NSProcessInfo::setOverrides(Overrides overrides)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOverrides = std::move(overrides);
}

NSProcessInfo::Overrides NSProcessInfo::overrides() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOverrides;
}

std::vector<std::string> NSProcessInfo::arguments() const
{
    if (const auto set = overrides().arguments)
        return *set;
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(file, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

std::string NSProcessInfo::executablePath() const
{
    if (const auto set = overrides().executablePath)
        return *set;
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

std::string NSProcessInfo::operatingSystemVersionString() const
{
    const std::optional<std::string> set = overrides().osReleasePath;
    for (const std::string& path :
         set ? std::vector<std::string>{*set} : std::vector<std::string>{"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        std::string line;
        while (std::getline(file, line)) {
            if (line.rfind("PRETTY_NAME=", 0) != 0)
                continue;
            std::string value = line.substr(12);
            // A quoted value loses its quotes and the escapes in it.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
                const std::string inner = value.substr(1, value.size() - 2);
                value.clear();
                for (size_t i = 0; i < inner.size(); ++i) {
                    if (inner[i] == '\\' && i + 1 < inner.size())
                        ++i;
                    value += inner[i];
                }
            }
            return value;
        }
        if (file.is_open() || set)
            return std::string();
    }
    return std::string();
}

unsigned long NSProcessInfo::processorCount() const
{
    const long count = sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? static_cast<unsigned long>(count) : 1;
}

unsigned long long NSProcessInfo::physicalMemory() const
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size) : 0;
}

std::string NSProcessInfo::hardwareModel() const
{
    const std::optional<std::string> set = overrides().productNamePath;
    std::ifstream file(set ? *set : std::string("/sys/class/dmi/id/product_name"));
    std::string model;
    std::getline(file, model);
    while (!model.empty() && (model.back() == ' ' || model.back() == '\r'))
        model.pop_back();
    return model;
}

std::optional<int> NSProcessInfo::ArchitectureForMachine(const std::string& machine)
{
    if (machine == "x86_64")
        return 0x1000007;
    if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686")
        return 7;
    if (machine == "ppc64" || machine == "ppc64le")
        return 0x1000012;
    if (machine == "ppc")
        return 18;
    return std::nullopt;
}

std::optional<int> NSProcessInfo::executableArchitecture() const
{
    if (const auto set = overrides().machine)
        return ArchitectureForMachine(*set);
    utsname name {};
    if (uname(&name) != 0)
        return std::nullopt;
    return ArchitectureForMachine(name.machine);
}
