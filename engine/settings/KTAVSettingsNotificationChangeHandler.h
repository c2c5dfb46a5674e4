#pragma once

#include "engine/settings/KTAVSettingsNotificationInterface.h"

#include <functional>
#include <mutex>

// A settings listener that runs a function without arguments on each
// change (the settings are not passed on); nothing while none is set. The
// owner installs the function after making the handler.
class KTAVSettingsNotificationChangeHandler : public KTAVSettingsNotificationInterface {
public:
    void SetChangeFunction(std::function<void()> function);
    void NotifySettingsChanged(const KTAVEngineSettings& settings) override;

private:
    std::mutex mMutex;
    std::function<void()> mFunction;
};
