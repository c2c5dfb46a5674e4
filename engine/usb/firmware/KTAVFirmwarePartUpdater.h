#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/usb/firmware/KTAVFirmwareUpdateInterface.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// Updates one firmware part of a device from image files. The device is held
// weakly; each update runs under the updater's mutex.
class KTAVFirmwarePartUpdater {
public:
    KTAVFirmwarePartUpdater(uint32_t part, std::weak_ptr<KTAVFirmwareUpdateInterface> device)
        : mPart(part), mDevice(std::move(device))
    {
    }

    // ErrNullPointer when the device is gone, ErrTimeOut when the part cannot
    // be updated, ErrInvalidPath without the file, ErrCouldNotOpenFile when it
    // cannot be read; else UpdatePart's result.
    KTAVResult Update(const std::string& path);
    // The same checks; OkNoDataChanged unless the new version is valid and
    // above the part's current one, or force is set, in which case Update's result.
    KTAVResult UpdateIfNewer(const std::string& path, int64_t newVersion, bool force);

private:
    KTAVResult UpdateLocked(const std::shared_ptr<KTAVFirmwareUpdateInterface>& device, const std::string& path);
    // The shared checks; Ok to go on.
    KTAVResult Check(std::shared_ptr<KTAVFirmwareUpdateInterface>& device, const std::string& path);

    const uint32_t mPart;
    std::weak_ptr<KTAVFirmwareUpdateInterface> mDevice;
    std::recursive_mutex mMutex;
};
