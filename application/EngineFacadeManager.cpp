#include "application/EngineFacadeManager.h"

#include "engine/core/KTAVApplicationFolders.h"
#include "engine/manager/KTAVManager.h"

void EngineFacadeManager::SetApplicationNames(const std::string& applicationName, const std::string& displayName,
                                              const std::string& thirdName)
{
    ::SetApplicationNames(applicationName, displayName, thirdName);
}

bool EngineFacadeManager::IsManagerInitialized()
{
    return KTAVManager::GetInstance()->IsInitialized();
}

KTAVResult EngineFacadeManager::InitManager()
{
    return KTAVManager::GetInstance()->Init();
}

std::string EngineFacadeManager::GetApplicationSupportFolder(bool create)
{
    return ::GetApplicationSupportFolder(create);
}

std::string EngineFacadeManager::GetMoviesFolder(bool create)
{
    return ::GetMoviesFolder(create);
}

KTAVResult EngineFacadeManager::LoadEngineSettings(const std::string& folder)
{
    return KTAVManager::GetInstance()->LoadEngineSettings(folder);
}

KTAVEngineSettings EngineFacadeManager::GetEngineSettings()
{
    return KTAVManager::GetInstance()->GetEngineSettings();
}

KTAVResult EngineFacadeManager::SetEngineSettings(const KTAVEngineSettings& settings, bool notifyOnNewThread,
                                                  bool save)
{
    return KTAVManager::GetInstance()->SetEngineSettings(settings, notifyOnNewThread, save);
}

void EngineFacadeManager::AddSettingsNotificationHandler(
    const std::shared_ptr<KTAVSettingsNotificationInterface>& handler)
{
    KTAVManager::GetInstance()->AddSettingsNotificationHandler(handler);
}

void EngineFacadeManager::RemoveSettingsNotificationHandler(
    const std::shared_ptr<KTAVSettingsNotificationInterface>& handler)
{
    KTAVManager::GetInstance()->RemoveSettingsNotificationHandler(handler);
}

std::vector<KTAVSourceDescriptor> EngineFacadeManager::GetAvailableSources(int32_t deviceType, int32_t usageType,
                                                                           bool rebuild)
{
    return KTAVManager::GetInstance()->GetAvailableSources(deviceType, usageType, rebuild);
}

bool EngineFacadeManager::HasDeviceChangeHandler()
{
    return KTAVManager::GetInstance()->IsInitialized();
}

void EngineFacadeManager::AddDeviceChangeObserver(KVObserver* observer)
{
    KTAVManager::GetInstance()->GetDeviceChangeHandler().AddObserver(observer, false);
}

void EngineFacadeManager::RemoveDeviceChangeObserver(KVObserver* observer)
{
    KTAVManager::GetInstance()->GetDeviceChangeHandler().RemoveObserver(observer, false);
}
