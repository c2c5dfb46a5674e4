/*
 * Ties statics, a device set and a frame converter together for the life of a hub. The constructor
 * builds the converter only when it has both other parts; if that throws, it logs the failure and
 * leaves the converter null, so the hub still exists and users must test GetConverter. A
 * process-wide counter numbers the attempts.
 */
#include "portable-core/frames/conversion/UAbstractHub.h"

#include <cstdint>

#include "portable-core/logging/RelayLogging.h"

namespace {

constexpr const char* kConstructOrigin = "UAbstractHub::UAbstractHub(const UAbstractHub::ConstructionPars &)";
constexpr const char* kDestroyOrigin = "virtual UAbstractHub::~UAbstractHub()";

// Atomic so that hubs built on several threads each log their own count.
std::atomic<int> gHubConstructions{0};

CRelayLoggerPtr FactoryLogger(const CAbstractSpawningDeviceSetPtr& deviceSet)
{
    if (!deviceSet || !deviceSet->GetSupportFactory())
        return nullptr;
    return deviceSet->GetSupportFactory()->GetLogger();
}

} // namespace

UAbstractHub::UAbstractHub(const ConstructionPars& pars) : mStatics(pars.statics)
{
    // The statics are already stored, so a hub without a device set still answers GetStatics. A
    // hub without statics likewise keeps its device set but gets no converter.
    if (!pars.deviceSet)
        return;
    mDeviceSet = pars.deviceSet;
    if (!mStatics)
        return;
    const CRelayLoggerPtr logger = FactoryLogger(mDeviceSet);
    // fetch_add returns the value before the addition, so the first hub logs 0 + 1 = 1. The count
    // rises before the converter is built, so an attempt that fails is counted too.
    const int count = gHubConstructions.fetch_add(1, std::memory_order_relaxed) + 1;
    RelayLoggerPrintf(logger, kConstructOrigin, 3, "Instantiating abstract hub (times=%d).", count);
    try {
        mConverter = CAbstractFrameConverterPtr(new CAbstractFrameConverter(mDeviceSet, logger));
    } catch (int32_t hr) {
        RelayLoggerPrintf(logger, kConstructOrigin, 5, "Abstract hub construction failed, hr=%x.",
                          static_cast<unsigned>(hr));
    } catch (...) {
        RelayLoggerPrintf(logger, kConstructOrigin, 5, "Abstract hub construction failed.");
    }
}

UAbstractHub::~UAbstractHub()
{
    // Logged before the releases because the logger is reached through the device set. The
    // converter then goes before the device set it was built over.
    if (mDeviceSet)
        RelayLoggerPrintf(FactoryLogger(mDeviceSet), kDestroyOrigin, 3,
                          "Unreferencing video device set and frame converter.");
    mConverter = nullptr;
    mDeviceSet = nullptr;
    mStatics = nullptr;
}

int UAbstractHub::GetConstructionCount()
{
    return gHubConstructions.load(std::memory_order_relaxed);
}
