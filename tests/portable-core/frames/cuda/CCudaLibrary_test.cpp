/*
 * Loads the CUDA driver library from simulated driver variants and checks which entry points are
 * found, which versions are reported and how failures are thrown and logged. A ScopedDriverPath
 * has to be in place before CCudaLibrary is constructed, because the constructor does the loading
 * and initialising. Later queries go to the live driver state, so changing the simulator changes
 * what an existing library answers. The last test covers the mapping from driver codes to names
 * and to 32-bit results, on which the thrown codes and log texts above rest.
 */
#include "portable-core/frames/cuda/CCudaLibrary.h"

#include <gtest/gtest.h>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/frames/cuda/CudaResults785.h"
#include "tests/portable-core/frames/cuda/CudaTestSupport.h"

namespace {

using namespace cudatest;

// Tells which names a lookup found: neither, the plain name, the one ending in _v2, or both.
enum class Entry { Null, Plain, V2, Both };

// One driver variant with a requested client version and the expected outcome. If thrown is not 0
// there is no library to ask, and the fields after it are not read.
struct LoaderCase {
    const char* what;
    const char* variant;  // null: a file that does not exist
    int clientVersion;
    int32_t thrown;       // 0: constructed
    int clientOut;
    int driverOut;
    Entry memAlloc;
    Entry memHostRegister;
    Entry launchKernel;
    Entry apiVersion;
    Entry mappedPointer;   // cuGraphicsResourceGetMappedPointer, driver >= 3000
    Entry moduleLoadDataEx;  // driver >= 2010
};

Entry Kind(const CCudaEntryPoint& point)
{
    if (point.entry && point.entry_v2)
        return Entry::Both;
    if (point.entry_v2)
        return Entry::V2;
    return point.entry ? Entry::Plain : Entry::Null;
}

TEST(CCudaLibrary, LoaderVariantsAndMissingDriver)
{
    constexpr int32_t kNotFound = static_cast<int32_t>(0x80070002);
    constexpr int32_t kMissingEntry = static_cast<int32_t>(0x80070078);
    // The client version decides whether _v2 names are tried: cuMemAlloc changes at 3020, so
    // client 3010 sees just the plain name, and a driver with _v2 names alone then lacks a
    // required entry. The driver version decides whether newer entries are looked up:
    // cuMemHostRegister is absent at 3999 but found at 8000, even for client 3010.
    const LoaderCase cases[] = {
        {"full, client 0 becomes 4000", "full", 0, 0, 4000, 8000, Entry::Both, Entry::Plain, Entry::Plain,
         Entry::Plain, Entry::Both, Entry::Plain},
        {"client 3010 looks up plain names only", "full", 3010, 0, 3010, 8000, Entry::Plain, Entry::Plain,
         Entry::Plain, Entry::Plain, Entry::Plain, Entry::Plain},
        {"no cuDriverGetVersion reads as 1000", "nodriverversion", 0, 0, 4000, 1000, Entry::Both, Entry::Null,
         Entry::Null, Entry::Null, Entry::Null, Entry::Null},
        {"driver 3999", "driver3999", 0, 0, 4000, 3999, Entry::Both, Entry::Null, Entry::Null, Entry::Plain,
         Entry::Both, Entry::Plain},
        {"driver 2999", "driver2999", 0, 0, 4000, 2999, Entry::Both, Entry::Null, Entry::Null, Entry::Plain,
         Entry::Null, Entry::Plain},
        {"plain names only", "plainonly", 0, 0, 4000, 8000, Entry::Plain, Entry::Plain, Entry::Plain, Entry::Plain,
         Entry::Plain, Entry::Plain},
        {"_v2 names only", "v2only", 0, 0, 4000, 8000, Entry::V2, Entry::Plain, Entry::Plain, Entry::Plain,
         Entry::V2, Entry::Plain},
        {"_v2 names only at client 3010", "v2only", 3010, kMissingEntry, 0, 0, Entry::Null, Entry::Null, Entry::Null, Entry::Null, Entry::Null, Entry::Null},
        {"no cuMemAlloc in either form", "nomemalloc", 0, kMissingEntry, 0, 0, Entry::Null, Entry::Null, Entry::Null, Entry::Null, Entry::Null, Entry::Null},
        {"no cuMemAllocPitch is optional", "noallocpitch", 0, 0, 4000, 8000, Entry::Both, Entry::Plain,
         Entry::Plain, Entry::Plain, Entry::Both, Entry::Plain},
        {"no cuCtxGetApiVersion is optional", "noapiversion", 0, 0, 4000, 8000, Entry::Both, Entry::Plain,
         Entry::Plain, Entry::Null, Entry::Both, Entry::Plain},
        {"cuInit fails with 3", "initfails", 0, static_cast<int32_t>(0x8BF40003), 0, 0, Entry::Null, Entry::Null, Entry::Null, Entry::Null, Entry::Null, Entry::Null},
        {"missing file", nullptr, 0, kNotFound, 0, 0, Entry::Null, Entry::Null, Entry::Null, Entry::Null, Entry::Null, Entry::Null},
    };
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The simulator is made anew for each variant, so no state passes between cases. The
        // missing-file case has none.
        std::unique_ptr<CudaSim> sim;
        if (c.variant) {
            sim = std::make_unique<CudaSim>(c.variant);
            sim->Setup(1);
        }
        ScopedDriverPath path(c.variant ? DriverPath(c.variant) : DriverPath("absent"));
        CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger);
        int32_t thrown = 0;
        CCudaLibraryPtr library;
        // The constructor reports failure by throwing an integer code. The pointer then stays
        // empty, which the loop uses further down to skip the remaining checks.
        try {
            library = CCudaLibraryPtr(new CCudaLibrary(logger, 0, c.clientVersion));
        } catch (int code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, c.thrown);
        if (!c.variant) {
            EXPECT_EQ(logger->CountLines(5, "Cannot dynamic-load required library \"" + DriverPath("absent") + "\"."),
                      1u);
        }
        // A failing cuInit is logged at level 4, one below the level 5 of a file that cannot be
        // loaded, and its driver code 3 reappears in the low bits of the thrown value.
        if (c.thrown == static_cast<int32_t>(0x8BF40003)) {
            EXPECT_EQ(logger->CountLines(4,
                                         "Cuda error 3 (CUDA_ERROR_NOT_INITIALIZED (CUDA driver has not been "
                                         "initialized or initialization has failed)) initializing library."),
                      1u);
        }
        if (!library)
            continue;
        EXPECT_EQ(library->GetClientVersion(), c.clientOut);
        EXPECT_EQ(library->GetDriverVersion(), c.driverOut);
        EXPECT_EQ(Kind(library->GetEntryPoint(kCuda_cuMemAlloc)), c.memAlloc);
        EXPECT_EQ(Kind(library->GetEntryPoint(kCuda_cuMemHostRegister)), c.memHostRegister);
        EXPECT_EQ(Kind(library->GetEntryPoint(kCuda_cuLaunchKernel)), c.launchKernel);
        EXPECT_EQ(Kind(library->GetEntryPoint(kCuda_cuCtxGetApiVersion)), c.apiVersion);
        EXPECT_EQ(Kind(library->GetEntryPoint(kCuda_cuGraphicsResourceGetMappedPointer)), c.mappedPointer);
        EXPECT_EQ(Kind(library->GetEntryPoint(kCuda_cuModuleLoadDataEx)), c.moduleLoadDataEx);
        // The recorded version belongs to the entry and not to the loaded driver. It is 3020 even
        // when the driver reads as 1000, and cuCtxGetApiVersion keeps 2000 when its entry is null.
        EXPECT_EQ(library->GetEntryPoint(kCuda_cuMemAlloc).version, 3020);
        EXPECT_EQ(library->GetEntryPoint(kCuda_cuCtxGetApiVersion).version, 2000);
        EXPECT_EQ(logger->CountLines(3, "Cuda library successfully initialized, client version = " +
                                            std::to_string(c.clientOut) +
                                            ", driver version = " + std::to_string(c.driverOut) + "."),
                  1u);
    }
}

TEST(CCudaLibrary, FrameTypesDevicesAndCapability)
{
    CudaSim sim("full");
    // Two devices of compute version 3.0. Read as 16 * major + minor that is 48, just above the
    // bound of 47.
    sim.Setup(2, 3, 0);
    ScopedDriverPath path(DriverPath("full"));
    CCudaLibraryPtr library(new CCudaLibrary(nullptr));
    EXPECT_TRUE(library->SupportsFrameType(kFrameTypeCuda, kFrameSubtypeDefault));
    EXPECT_TRUE(library->SupportsFrameType(kFrameTypeCuda, kFrameSubtypeCudaHostMapAliased));
    EXPECT_FALSE(library->SupportsFrameType(kFrameTypeCuda, kFrameSubtypeAny));
    EXPECT_FALSE(library->SupportsFrameType(kFrameTypeMetal, kFrameSubtypeDefault));
    EXPECT_EQ(library->GetDeviceCount(), 2);
    EXPECT_TRUE(library->IsDeviceCapable(0));
    // With two devices the valid ordinals are 0 and 1, so 2 is refused instead of being read past
    // the end.
    EXPECT_FALSE(library->IsDeviceCapable(2));
    // The same library object must now answer differently, which shows that the capability is
    // asked of the driver again and not remembered.
    sim.Setup(1, 2, 1);
    EXPECT_FALSE(library->IsDeviceCapable(0));  // 2.1: 33 is not above 47
    sim.reset();
    CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger);
    // Constructing the library initialises the driver. The reset after it takes that away while
    // the library is still alive, which is how the count can be made to fail.
    CCudaLibraryPtr before(new CCudaLibrary(logger));
    sim.reset();  // not initialised any more: the count fails
    // A failed count is turned into 0, so callers that loop over devices do nothing. The log line
    // is what tells this apart from a machine with no devices.
    EXPECT_EQ(before->GetDeviceCount(), 0);
    EXPECT_EQ(logger->CountLines(5,
                                 "Cuda error 3 (CUDA_ERROR_NOT_INITIALIZED (CUDA driver has not been initialized or "
                                 "initialization has failed)) obtaining device count."),
              1u);
}

TEST(CudaResultName, NamesCodesAndFacility)
{
    EXPECT_STREQ(CudaResultName(3),
                 "CUDA_ERROR_NOT_INITIALIZED (CUDA driver has not been initialized or initialization has failed)");
    EXPECT_STREQ(CudaResultName(0), "CUDA_SUCCESS (API call returned with no errors)");
    EXPECT_STREQ(CudaResultName(101),
                 "CUDA_ERROR_INVALID_DEVICE (device ordinal does not correspond to a valid CUDA device)");
    // A code without a name gives null here, while CudaResultNameText replaces null with a
    // printable text.
    EXPECT_EQ(CudaResultName(9), nullptr);
    EXPECT_EQ(CudaResultName(1000), nullptr);
    EXPECT_STREQ(CudaResultNameText(1000), "<unknown>");
    // Success stays 0 and does not get the 0x8BF4 prefix, so a comparison with 0 works on
    // converted results too.
    EXPECT_EQ(CudaResultToAFResult(0), 0);
    EXPECT_EQ(CudaResultToAFResult(2), static_cast<int32_t>(0x8BF40002));
    // This runs before the provider below is created, so the general lookup relies on one that is
    // registered already.
    EXPECT_STREQ(NoxGetResultName(static_cast<int32_t>(0x8BF40065)), CudaResultName(101));
    // Never destroyed: destroying a provider empties the process-wide list.
    static CudaResults785* const provider = new CudaResults785;
    // The provider names neither a success code inside its own facility nor a code of another
    // facility, 0x8BF5.
    EXPECT_EQ(provider->GetResultName(static_cast<int32_t>(0x8BF40000)), nullptr);
    EXPECT_EQ(provider->GetResultName(static_cast<int32_t>(0x8BF50001)), nullptr);
    // 0x2BE is 2 * 256 + 190 = 702.
    EXPECT_STREQ(provider->GetResultName(static_cast<int32_t>(0x8BF402BE)), CudaResultName(702));
}

}  // namespace
