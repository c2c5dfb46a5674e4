/*
 * Gives the engine manager its device layer through one process-wide pointer, with an empty layer
 * behind it so that callers of Get need no null check. Install swaps the pointer without taking
 * ownership.
 */
#include "engine/manager/KTAVDevicePlatformInterface.h"

#include <atomic>

namespace {

// Without a device layer: nothing to observe, list or load.
class NoDeviceLayer final : public KTAVDevicePlatformInterface {
public:
    std::vector<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> MakeDeviceObserverSubjects() override
    {
        return {};
    }
    std::vector<KTAVSourceDescriptor> GetAVCaptureSourceDescriptors() override { return {}; }
    std::vector<KTAVSourceDescriptor> GetUSBSourceDescriptors() override { return {}; }
    std::vector<KTAVSourceDescriptor> GetCoreAudioSourceDescriptors() override { return {}; }
    std::vector<KTAVSourceDescriptor> GetTestSourceDescriptors() override { return {}; }
    bool CapabilitiesDatabaseHasEntries() override { return false; }
    // With this answer and no entries, KTAVManager::SetAllowAllDevices runs into its assertion, so
    // a device layer has to be installed before that call.
    KTAVResult LoadCapabilitiesDatabase(const std::string& /*folder*/) override { return KTAVResult::ErrNotFound; }
    void SetAllowAllDevices(bool /*allow*/) override {}
};

std::atomic<KTAVDevicePlatformInterface*> sInstalled{nullptr};

} // namespace

KTAVDevicePlatformInterface& KTAVDevicePlatformInterface::Get()
{
    static NoDeviceLayer sNone;
    // Read once into a local, so that the null test and the dereference see the same pointer even
    // when Install runs in between.
    KTAVDevicePlatformInterface* installed = sInstalled.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : sNone;
}

KTAVDevicePlatformInterface* KTAVDevicePlatformInterface::Install(KTAVDevicePlatformInterface* platform)
{
    // Swapping and reading the old pointer in one step gives each caller exactly the layer it
    // displaced, which it can install again later; the first install gets null.
    return sInstalled.exchange(platform, std::memory_order_acq_rel);
}
