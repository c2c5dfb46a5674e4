#include "engine/settings/KTAVSettingsNotificationChangeHandler.h"

void KTAVSettingsNotificationChangeHandler::SetChangeFunction(std::function<void()> function)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFunction = std::move(function);
}

void KTAVSettingsNotificationChangeHandler::NotifySettingsChanged(const KTAVEngineSettings&)
{
    std::function<void()> function;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        function = mFunction;
    }
    if (function)
        function();
}
