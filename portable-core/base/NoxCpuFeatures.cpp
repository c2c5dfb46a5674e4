/*
 * Builds one process-wide record of processor features, logical processor count and clock from
 * CPUID and system queries. A static initialiser fills it before main, and the accessors repeat
 * the detection call, so one used earlier by another static initialiser still finds it filled. A
 * scoped override can swap the feature word and put it back.
 */
#include "portable-core/base/NoxCpuFeatures.h"

#include "platform/posix/PosixCpuInfoSource.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"

// Constant-initialised, so a detection run from another module's static initialiser is not
// overwritten later.
NoxCpuInfoRecord NoxCpuInfo = {0, 0, 0};
uint8_t NoxCpuInfoDetected = 0;

namespace {

bool Bit(uint32_t value, int bit)
{
    return ((value >> bit) & 1u) != 0;
}

NoxCpuInfoRecord ComposeCpuInfo(const PosixCpuInfoSource& source)
{
    uint32_t regs[4] = {0, 0, 0, 0};
    // Leaves are used only up to the reported maximum; the registers of an unread one count as 0.
    const uint32_t maxBasicLeaf = source.CpuId(0, 0, regs) ? regs[0] : 0;

    uint32_t leaf1Ecx = 0;
    uint32_t leaf1Edx = 0;
    uint32_t leaf7Ebx = 0;
    if (maxBasicLeaf >= 1 && source.CpuId(1, 0, regs)) {
        leaf1Ecx = regs[2];
        leaf1Edx = regs[3];
    }
    if (maxBasicLeaf >= 7 && source.CpuId(7, 0, regs))
        leaf7Ebx = regs[1];

    const uint32_t maxExtendedLeaf = source.CpuId(0x80000000u, 0, regs) ? regs[0] : 0;
    uint32_t extEcx = 0;
    uint32_t extEdx = 0;
    const bool haveExtendedLeaf = maxExtendedLeaf >= 0x80000001u && source.CpuId(0x80000001u, 0, regs);
    if (haveExtendedLeaf) {
        extEcx = regs[2];
        extEdx = regs[3];
    }

    int logical = source.LogicalCpuCount();
    if (logical <= 0)
        logical = 1;
    int physical = source.PhysicalCpuCount();
    // Without a physical count the comparison below cannot signal hyper-threading, which then
    // rests on the CPUID bit alone.
    if (physical <= 0)
        physical = logical;

    uint32_t flags = 0;
    auto set = [&flags](bool present, uint32_t mask) {
        if (present)
            flags |= mask;
    };
    // Without leaf 1, SSE2, CMPXCHG8B and 64-bit are taken as present; the other CPUID features
    // need their bit.
    const bool noLeaf1 = maxBasicLeaf < 1;
    set(noLeaf1 || Bit(leaf1Edx, 26), NoxCpuSSE2);
    set(Bit(leaf1Ecx, 0), NoxCpuSSE3);
    set(Bit(leaf1Ecx, 9), NoxCpuSSSE3);
    set(Bit(leaf1Ecx, 19), NoxCpuSSE41);
    set(Bit(leaf1Ecx, 20), NoxCpuSSE42);
    set(Bit(extEcx, 6), NoxCpuSSE4a);
    set(source.Is64BitAbi() || !haveExtendedLeaf || noLeaf1 || Bit(extEdx, 29), NoxCpu64Bit);
    set(logical > 1, NoxCpuMultiCore);
    set(logical > 3, NoxCpuManyCore);
    set(Bit(leaf1Edx, 28) || physical < logical, NoxCpuHyperThreading);
    set(Bit(leaf1Ecx, 28), NoxCpuAVX);
    set(Bit(leaf7Ebx, 5), NoxCpuAVX2);
    set(noLeaf1 || Bit(leaf1Edx, 8), NoxCpuCMPXCHG8B);
    set(Bit(leaf1Ecx, 13), NoxCpuCMPXCHG16B);

    const int64_t hz = source.CpuFrequencyHz();
    const uint32_t mhz = hz > 0 ? static_cast<uint32_t>(hz / 1000000) : 0;
    return {flags, static_cast<uint32_t>(logical), mhz};
}

// Kernels and spin back-off rely on the record before main.
const int sDetectedAtStart = NoxDetectCpuFeatures();

} // namespace

int NoxDetectCpuFeatures()
{
    if (NoxCpuInfoDetected)
        return 1;
    NoxCpuInfo = ComposeCpuInfo(PosixGetCpuInfoSource());
    NoxCpuInfoDetected = 1;
    return 1;
}

int NoxHasCpuFeature(int bit)
{
    NoxDetectCpuFeatures();
    // Keeps the shift in Bit below the width of the word.
    if (bit < 0 || bit > 31)
        return 0;
    return Bit(NoxCpuInfo.featureFlags, bit) ? 1 : 0;
}

int NoxGetLogicalCpuCount()
{
    NoxDetectCpuFeatures();
    return static_cast<int>(NoxCpuInfo.logicalProcessors);
}

int NoxGetCpuMHz()
{
    NoxDetectCpuFeatures();
    return static_cast<int>(NoxCpuInfo.clockMHz);
}

uint32_t NoxGetCpuFeatureFlags()
{
    NoxDetectCpuFeatures();
    return NoxCpuInfo.featureFlags;
}

uint32_t NoxCpuId(int leaf, int subleaf, uint32_t out[4])
{
    PosixExecuteCpuId(static_cast<uint32_t>(leaf), static_cast<uint32_t>(subleaf), out);
    return out[0];
}

void NoxRedetectCpuFeaturesForTesting()
{
    (void)sDetectedAtStart;
    // Clearing the flag makes the next call compose the whole record anew, which also drops the
    // flags of a live override.
    NoxCpuInfoDetected = 0;
    NoxDetectCpuFeatures();
}

// Overrides must end in reverse order of creation, since each restores the word it found. Only
// featureFlags changes.
CNoxCpuFeatureOverride::CNoxCpuFeatureOverride(uint32_t featureFlags)
{
    // Detection comes first; otherwise a later first detection would overwrite the override.
    NoxDetectCpuFeatures();
    mSavedFlags = NoxCpuInfo.featureFlags;
    NoxCpuInfo.featureFlags = featureFlags;
}

CNoxCpuFeatureOverride::~CNoxCpuFeatureOverride()
{
    NoxCpuInfo.featureFlags = mSavedFlags;
}
