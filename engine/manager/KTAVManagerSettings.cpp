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
