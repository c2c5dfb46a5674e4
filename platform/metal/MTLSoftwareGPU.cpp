/*
 * Holds the process's list of software Metal devices and the observers told about changes to them.
 * Configure replaces the whole list and brings the IORegistry entries in line; the constructor
 * calls it with specs derived from the environment. Post delivers a notification to the observers
 * but does not change the list itself. One mutex guards specs, devices and observers, and it is
 * not held while calling into observers or the registry.
 */
#include "platform/metal/MTLSoftwareGPU.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFString.h"
#include "platform/iokit/IORegistry.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLDeviceObserver.h"
#include "platform/posix/PosixEnvironmentNumber.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr uint64_t kFirstRegistryID = 0x1000005A0;
constexpr long kMaxDevices = 16;

void Publish(const MTLSoftwareGPUDeviceSpec& spec)
{
    // An unregistered spec still yields a device in the list, just no registry entry.
    if (!spec.registered)
        return;
    CFMutableDictionaryRef properties =
        CFDictionaryCreateMutable(kCFAllocatorDefault, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (!spec.pluginName.empty()) {
        CFStringRef value = CFStringCreateWithCString(kCFAllocatorDefault, spec.pluginName.c_str(), kCFStringEncodingUTF8);
        CFDictionarySetValue(properties, CFSTR("MetalPluginName"), value);
        // The dictionary's value callbacks retain the string, so only the reference from its
        // creation is given up here.
        CFRelease(value);
    }
    IORegistry::GetInstance().AddEntry(spec.registryID, "IOAccelerator", properties);
    CFRelease(properties);
}

} // namespace

MTLSoftwareGPU& MTLSoftwareGPU::GetInstance()
{
    // Never destroyed: devices may be asked for during exit.
    static MTLSoftwareGPU* const sInstance = new MTLSoftwareGPU();
    return *sInstance;
}

MTLSoftwareGPU::MTLSoftwareGPU()
{
    // Runs inside the static initialisation in GetInstance, so nothing Configure reaches may call
    // GetInstance, or the initialisation would re-enter itself.
    Configure(GetDefaultSpecs());
}

std::vector<MTLSoftwareGPUDeviceSpec> MTLSoftwareGPU::GetDefaultSpecs()
{
    // A count of 0 is allowed and gives a machine without devices.
    const long count = PosixEnvironmentInteger("PONTARO_SOFTWARE_GPUS", 1, 0, kMaxDevices);
    std::vector<MTLSoftwareGPUDeviceSpec> specs;
    for (long i = 0; i < count; ++i) {
        MTLSoftwareGPUDeviceSpec spec;
        // The first name has no number and the next starts at 2: i = 1 gives "Software GPU 2" with
        // registry ID 0x1000005A1.
        spec.name = i == 0 ? "Software GPU" : "Software GPU " + std::to_string(i + 1);
        spec.registryID = kFirstRegistryID + static_cast<uint64_t>(i);
        spec.pluginName = "SoftwareIntelRasterizer";
        specs.push_back(spec);
    }
    return specs;
}

void MTLSoftwareGPU::Configure(const std::vector<MTLSoftwareGPUDeviceSpec>& specs)
{
    // Built before locking, and after the swap it holds the previous devices, so those are
    // released outside the lock as well.
    std::vector<std::shared_ptr<MTLDevice>> devices;
    for (const auto& spec : specs)
        devices.push_back(std::make_shared<MTLDevice>(spec.name, spec.registryID, spec.removable, spec.hasRegistryID));
    std::vector<MTLSoftwareGPUDeviceSpec> old;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        old.swap(mSpecs);
        mSpecs = specs;
        mDevices.swap(devices);
    }
    // Old entries go before new ones are published: both sets may use the same IDs, and removing
    // afterwards would take out the new entries.
    for (const auto& spec : old)
        IORegistry::GetInstance().RemoveEntry(spec.registryID);
    for (const auto& spec : specs)
        Publish(spec);
}

std::vector<std::shared_ptr<MTLDevice>> MTLSoftwareGPU::GetDevices() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDevices;
}

void MTLSoftwareGPU::AddObserver(const std::shared_ptr<MTLDeviceObserver>& observer)
{
    // Keeping null out lets Post call each observer without a check.
    if (!observer)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mObservers.push_back(observer);
}

void MTLSoftwareGPU::RemoveObserver(const std::shared_ptr<MTLDeviceObserver>& observer)
{
    // Declared before the lock and so destroyed after it: if this is the last reference, the
    // observer's destructor runs with the mutex free and may call back in.
    std::shared_ptr<MTLDeviceObserver> removed;
    std::lock_guard<std::mutex> lock(mMutex);
    // Removes one match only; an observer added twice needs removing twice.
    auto it = std::find(mObservers.begin(), mObservers.end(), observer);
    if (it != mObservers.end()) {
        removed = std::move(*it);
        mObservers.erase(it);
    }
}

size_t MTLSoftwareGPU::Post(size_t deviceIndex, const MTLDeviceNotificationName& name)
{
    std::vector<std::shared_ptr<MTLDeviceObserver>> observers;
    std::shared_ptr<MTLDevice> device;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Notify runs on a copy without the lock, so observers may add or remove themselves
        // meanwhile. One removed during the loop can still be called.
        observers = mObservers;
        // An index out of range leaves device null, and the observers are notified with that.
        if (deviceIndex < mDevices.size())
            device = mDevices[deviceIndex];
    }
    for (const auto& observer : observers)
        observer->Notify(device, name);
    return observers.size();
}

size_t MTLSoftwareGPU::GetObserverCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mObservers.size();
}
