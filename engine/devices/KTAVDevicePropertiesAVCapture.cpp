#include "engine/devices/KTAVDevicePropertiesAVCapture.h"

#include "engine/devices/KTAVDeviceCapabilitiesAudioCapture.h"
#include "engine/devices/KTAVDeviceCapabilitiesVideoCapture.h"
#include "platform/avfoundation/AVCaptureDevice.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <memory>

KTAVDevicePropertiesAVCapture::KTAVDevicePropertiesAVCapture(const std::string& name, const KVCMap* properties,
                                                             const KTAVUnitPtr& owner)
    : KTAVDevice(name, properties, owner)
{
}

KTAVDevicePropertiesAVCapture::~KTAVDevicePropertiesAVCapture()
{
    if (GetUnitState() != KTAVUnitStateUninitialized) {
        KTAVAssertionFailed();
        KTAVDevicePropertiesAVCapture::Deinit();
    }
}

KTAVResult KTAVDevicePropertiesAVCapture::Init()
{
    StoreUnitState(KTAVUnitStatePaused);
    return KTAVResult::Ok;
}

void KTAVDevicePropertiesAVCapture::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVFilter::Deinit();
}

std::vector<KTAVDeviceDescriptor> KTAVDevicePropertiesAVCapture::EnumerateDevices()
{
    std::vector<KTAVDeviceDescriptor> records;
    int32_t position = 0;
    for (const AVCaptureDevicePtr& device : AVCaptureDevice::devices()) {
        KTAVDeviceDescriptor record;
        record.mName = device->localizedName();
        record.mDevicePath = device->uniqueID();
        record.mHardwareID = device->uniqueID();
        record.mIndex = position++;
        record.mDeviceType = KTAVDeviceTypeNone;
        // A muxed device has video, so it takes video capabilities.
        if (device->hasMediaType(AVMediaTypeVideo))
            record.mCapabilities = std::make_shared<KTAVDeviceCapabilitiesVideoCapture>();
        else if (device->hasMediaType(AVMediaTypeAudio))
            record.mCapabilities = std::make_shared<KTAVDeviceCapabilitiesAudioCapture>();
        records.push_back(std::move(record));
    }
    return records;
}

std::vector<KTAVSourceDescriptor> KTAVDevicePropertiesAVCapture::GetSourceDescriptors()
{
    std::vector<KTAVSourceDescriptor> sources;
    for (const KTAVDeviceDescriptor& record : EnumerateDevices()) {
        if (!std::dynamic_pointer_cast<KTAVDeviceCapabilitiesVideoCapture>(record.mCapabilities))
            continue;
        KTAVSourceDescriptor source(10, 1, record.mName, record.mDevicePath, "");
        source.mID = KTAVDeviceDescriptor::ComputeID(record);
        sources.push_back(std::move(source));
    }
    return sources;
}
