#include "engine/usb/firmware/KTAVFirmwarePartUpdater.h"

#include "engine/usb/firmware/KTAVFirmwareFileReader.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"

#include <vector>

KTAVResult KTAVFirmwarePartUpdater::Check(std::shared_ptr<KTAVFirmwareUpdateInterface>& device,
                                          const std::string& path)
{
    device = mDevice.lock();
    if (!device) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (!device->CanUpdatePart(static_cast<int>(mPart)))
        return KTAVResult::ErrTimeOut;
    if (!NoxFile_Exists(path))
        return KTAVResult::ErrInvalidPath;
    return KTAVResult::Ok;
}

KTAVResult KTAVFirmwarePartUpdater::UpdateLocked(const std::shared_ptr<KTAVFirmwareUpdateInterface>& device,
                                                 const std::string& path)
{
    std::vector<uint8_t> bytes;
    bool shortRead = false;
    if (!KTAVReadFirmwareFile(path, bytes, shortRead)) {
        if (!shortRead)
            return KTAVResult::ErrCouldNotOpenFile;
        // A short read hands on what arrived.
        KTAVAssertionFailed();
    }
    return device->UpdatePart(static_cast<int>(mPart), bytes.data(), static_cast<uint32_t>(bytes.size()));
}

KTAVResult KTAVFirmwarePartUpdater::Update(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::shared_ptr<KTAVFirmwareUpdateInterface> device;
    KTAVResult result = Check(device, path);
    if (!result.Succeeded())
        return result;
    return UpdateLocked(device, path);
}

KTAVResult KTAVFirmwarePartUpdater::UpdateIfNewer(const std::string& path, int64_t newVersion, bool force)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::shared_ptr<KTAVFirmwareUpdateInterface> device;
    KTAVResult result = Check(device, path);
    if (!result.Succeeded())
        return result;
    if (newVersion == -1)
        return KTAVResult::OkNoDataChanged;
    const KTAVFirmwareVersion current = device->GetPartVersion(static_cast<int>(mPart));
    // Update asks the device and looks for the file again.
    if (current.mValue < newVersion || force)
        return Update(path);
    return KTAVResult::OkNoDataChanged;
}
