#include "engine/devices/KTAVDevicePlatformServices.h"

#include "engine/devices/KTAVDeviceCapabilitiesDatabase.h"
#include "engine/devices/KTAVDeviceCoreAudio.h"
#include "engine/devices/KTAVDeviceObserverSubjectAVCaptureDeviceManager.h"
#include "engine/devices/KTAVDeviceObserverSubjectCoreAudio.h"
#include "engine/devices/KTAVDeviceObserverSubjectUSBDeviceManager.h"
#include "engine/devices/KTAVDevicePropertiesAVCapture.h"
#include "engine/devices/KTAVDevicePropertiesUSB.h"
#include "engine/devices/KTAVTestSourceDescriptors.h"

std::vector<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> KTAVDevicePlatformServices::MakeDeviceObserverSubjects()
{
    return {std::make_shared<KTAVDeviceObserverSubjectAVCaptureDeviceManager>(),
            std::make_shared<KTAVDeviceObserverSubjectUSBDeviceManager>(),
            std::make_shared<KTAVDeviceObserverSubjectCoreAudio>()};
}

std::vector<KTAVSourceDescriptor> KTAVDevicePlatformServices::GetAVCaptureSourceDescriptors()
{
    return KTAVDevicePropertiesAVCapture::GetSourceDescriptors();
}

std::vector<KTAVSourceDescriptor> KTAVDevicePlatformServices::GetUSBSourceDescriptors()
{
    return KTAVDevicePropertiesUSB::GetSourceDescriptors();
}

std::vector<KTAVSourceDescriptor> KTAVDevicePlatformServices::GetCoreAudioSourceDescriptors()
{
    return KTAVDeviceCoreAudio::GetSourceDescriptors();
}

std::vector<KTAVSourceDescriptor> KTAVDevicePlatformServices::GetTestSourceDescriptors()
{
    return ::GetTestSourceDescriptors();
}

bool KTAVDevicePlatformServices::CapabilitiesDatabaseHasEntries()
{
    return KTAVDeviceCapabilitiesDatabase::GetInstance().HasEntries();
}

KTAVResult KTAVDevicePlatformServices::LoadCapabilitiesDatabase(const std::string& folder)
{
    return KTAVDeviceCapabilitiesDatabase::GetInstance().Load(folder);
}

void KTAVDevicePlatformServices::SetAllowAllDevices(bool allow)
{
    KTAVDeviceCapabilitiesDatabase::GetInstance().SetAllowAllDevices(allow);
}

void KTAVDevicePlatformServices::Install()
{
    static KTAVDevicePlatformServices* const sServices = new KTAVDevicePlatformServices();
    KTAVDevicePlatformInterface::Install(sServices);
}
