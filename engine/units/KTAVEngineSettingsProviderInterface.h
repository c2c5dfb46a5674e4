#pragma once

#include "engine/settings/KTAVEngineSettings.h"

// Where the units read the engine's current settings (a source's scaler
// algorithm and recording folder). The engine manager holds them; it
// implements this and installs itself when it is made
// (KTAVManager::GetInstance). Before that, Get answers with the defaults, as
// a new manager would.
class KTAVEngineSettingsProviderInterface {
public:
    virtual ~KTAVEngineSettingsProviderInterface() = default;

    // A consistent copy, as KTAVManager::GetEngineSettings.
    virtual KTAVEngineSettings GetEngineSettings() const = 0;

    // The installed provider, or the defaults while none is installed.
    static const KTAVEngineSettingsProviderInterface& Get();
    // The provider must outlive every later call; null uninstalls.
    static void Install(const KTAVEngineSettingsProviderInterface* provider);
};
