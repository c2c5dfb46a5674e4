#include "platform/posix/PosixCpuInfoSource.h"

#include "platform/posix/testing/PosixCpuInfoTesting.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

bool ReadLongFromFile(const char* path, long& value)
{
    FILE* file = std::fopen(path, "r");
    if (!file)
        return false;
    const bool ok = std::fscanf(file, "%ld", &value) == 1;
    std::fclose(file);
    return ok;
}

// Distinct (package, core) pairs of the CPU topology in sysfs.
int CountPhysicalCores()
{
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    std::set<std::pair<long, long>> cores;
    for (long cpu = 0; cpu < configured; ++cpu) {
        char path[128];
        long package = 0;
        long core = 0;
        std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%ld/topology/physical_package_id", cpu);
        if (!ReadLongFromFile(path, package))
            continue;
        std::snprintf(path, sizeof path, "/sys/devices/system/cpu/cpu%ld/topology/core_id", cpu);
        if (!ReadLongFromFile(path, core))
            continue;
        cores.emplace(package, core);
    }
    return static_cast<int>(cores.size());
}

int64_t ReadCpuFrequencyHz()
{
    long kHz = 0;
    if (ReadLongFromFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", kHz) && kHz > 0)
        return static_cast<int64_t>(kHz) * 1000;

    FILE* file = std::fopen("/proc/cpuinfo", "r");
    if (!file)
        return 0;
    int64_t hz = 0;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "cpu MHz", 7) != 0)
            continue;
        const char* colon = std::strchr(line, ':');
        if (colon)
            hz = static_cast<int64_t>(std::strtod(colon + 1, nullptr) * 1e6);
        break;
    }
    std::fclose(file);
    return hz;
}

class SystemCpuInfoSource final : public PosixCpuInfoSource {
public:
    bool CpuId(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]) const override
    {
#if defined(__x86_64__) || defined(__i386__)
        PosixExecuteCpuId(leaf, subleaf, regs);
        return true;
#else
        (void)leaf;
        (void)subleaf;
        regs[0] = regs[1] = regs[2] = regs[3] = 0;
        return false;
#endif
    }

    bool Is64BitAbi() const override { return sizeof(void*) == 8; }

    int LogicalCpuCount() const override
    {
        long count = sysconf(_SC_NPROCESSORS_CONF);
        if (count <= 0)
            count = sysconf(_SC_NPROCESSORS_ONLN);
        return count > 0 ? static_cast<int>(count) : 0;
    }

    int PhysicalCpuCount() const override { return CountPhysicalCores(); }

    int64_t CpuFrequencyHz() const override { return ReadCpuFrequencyHz(); }
};

std::atomic<const PosixCpuInfoSource*> sTestSource{nullptr};

} // namespace

const PosixCpuInfoSource& PosixGetCpuInfoSource()
{
    const PosixCpuInfoSource* test = sTestSource.load(std::memory_order_acquire);
    if (test)
        return *test;
    // Built on first use: detection runs from static initialisers.
    static const SystemCpuInfoSource systemSource;
    return systemSource;
}

void PosixSetCpuInfoSourceForTesting(const PosixCpuInfoSource* source)
{
    sTestSource.store(source, std::memory_order_release);
}

bool PosixExecuteCpuId(uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
{
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(leaf, subleaf, &a, &b, &c, &d))
        return false;
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
    return true;
#else
    (void)leaf;
    (void)subleaf;
    return false;
#endif
}
