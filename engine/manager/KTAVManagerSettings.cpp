// The manager's engine settings and their listeners.

#include "engine/manager/KTAVManager.h"

KTAVEngineSettings KTAVManager::GetEngineSettings() const
{
    return mEngineSettings;
}

void KTAVManager::AddSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler)
{
    mEngineSettings.AddListener(handler);
}

void KTAVManager::RemoveSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler)
{
    mEngineSettings.RemoveListener(handler);
}

KTAVResult KTAVManager::SetEngineSettings(const KTAVEngineSettings& settings, bool notify, bool save)
{
    if (!mEngineSettings.Apply(settings, notify))
        return KTAVResult::OkNoDataChanged;
    if (!save)
        return KTAVResult::Ok;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mSettingsFilePathMutex);
        path = mSettingsFilePath;
    }
    return mEngineSettings.WriteToFile(path);
}
