#include "engine/devices/KTAVDevicePropertiesUSB.h"

#include "engine/devices/IOKitUSBHelpers.h"
#include "engine/devices/KTAVDeviceCapabilitiesAudioCapture.h"
#include "engine/devices/KTAVDeviceCapabilitiesDatabase.h"
#include "engine/devices/KTAVDeviceCapabilitiesVideoCapture.h"
#include "platform/iokit/IOUSBLib.h"

KTAVDevicePropertiesUSB::KTAVDevicePropertiesUSB(const std::string& name, const KVCMap* properties,
                                                 const KTAVUnitPtr& owner)
    : KTAVDevice(name, properties, owner)
{
}

KTAVDevicePropertiesUSB::~KTAVDevicePropertiesUSB()
{
    if (IsInitialized())
        KTAVDevicePropertiesUSB::Deinit();
}

KTAVResult KTAVDevicePropertiesUSB::Init()
{
    StoreUnitState(KTAVUnitStatePaused);
    return KTAVResult::Ok;
}

void KTAVDevicePropertiesUSB::Deinit()
{
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVFilter::Deinit();
}

std::string KTAVDevicePropertiesUSB::MakeDevicePath(uint16_t vendorID, uint16_t productID, uint32_t locationID)
{
    return "usb://" + std::to_string(vendorID) + "/" + std::to_string(productID) + "/" + std::to_string(locationID);
}

std::vector<KTAVDeviceDescriptor> KTAVDevicePropertiesUSB::EnumerateDevices()
{
    std::vector<KTAVDeviceDescriptor> records;
    io_iterator_t iterator = IO_OBJECT_NULL;
    if (IOServiceGetMatchingServices(kIOMainPortDefault, IOServiceMatching(kIOUSBDeviceClassName), &iterator) !=
        kIOReturnSuccess)
        return records;
    const KTAVDeviceCapabilitiesDatabase& database = KTAVDeviceCapabilitiesDatabase::GetInstance();
    int32_t kept = 0;
    while (io_service_t service = IOIteratorNext(iterator)) {
        IOUSBDeviceInterface* device = IOKit::OpenUSBDevice(service, false);
        if (device == nullptr) {
            IOObjectRelease(service);
            continue;
        }
        UInt32 location = 0;
        UInt16 vendor = 0;
        UInt16 product = 0;
        if (device->GetLocationID(&location) == kIOReturnSuccess &&
            device->GetDeviceVendor(&vendor) == kIOReturnSuccess &&
            device->GetDeviceProduct(&product) == kIOReturnSuccess) {
            KTAVDeviceIdentity identity;
            identity.mBus = KTAVDeviceBusUSB;
            identity.mVendorID = vendor;
            identity.mProductID = product;
            if (database.IsDeviceSupported(identity)) {
                auto capabilities = std::make_shared<KTAVDeviceCapabilitiesVideoCapture>();
                io_name_t name = {};
                uint64_t entryID = 0;
                // The registry reads are not checked: a failed read leaves the name empty or the ID 0.
                if (database.FindVideoCaptureCapabilities(identity, capabilities).Succeeded()) {
                    (void)IORegistryEntryGetName(service, name);
                    (void)IORegistryEntryGetRegistryEntryID(service, &entryID);
                    KTAVDeviceDescriptor record;
                    record.mName = name;
                    record.mDevicePath = MakeDevicePath(vendor, product, location);
                    record.mHardwareID = std::to_string(entryID);
                    record.mIndex = kept++;
                    record.mDeviceType = KTAVDeviceTypeNone;
                    record.mCapabilities = capabilities;
                    records.push_back(std::move(record));
                }
            }
        }
        device->Release();
        IOObjectRelease(service);
    }
    IOObjectRelease(iterator);
    return records;
}

std::vector<KTAVSourceDescriptor> KTAVDevicePropertiesUSB::GetSourceDescriptors()
{
    std::vector<KTAVSourceDescriptor> sources;
    for (const KTAVDeviceDescriptor& record : EnumerateDevices()) {
        const bool capture =
            std::dynamic_pointer_cast<KTAVDeviceCapabilitiesVideoCapture>(record.mCapabilities) != nullptr ||
            std::dynamic_pointer_cast<KTAVDeviceCapabilitiesAudioCapture>(record.mCapabilities) != nullptr;
        KTAVSourceDescriptor source(capture ? 11 : 0, capture ? 1 : 0, record.mName, record.mDevicePath, "");
        source.mID = KTAVDeviceDescriptor::ComputeID(record);
        sources.push_back(std::move(source));
    }
    return sources;
}
