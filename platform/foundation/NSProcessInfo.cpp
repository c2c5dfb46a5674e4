#include "platform/foundation/NSProcessInfo.h"

#include <atomic>
#include <cstdio>
#include <fstream>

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
