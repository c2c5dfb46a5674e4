#pragma once

class KTAVEngineSettings;

// Implemented by whoever must react to new engine settings.
class KTAVSettingsNotificationInterface {
public:
    virtual ~KTAVSettingsNotificationInterface() = default;

    // Called after the settings changed, with a snapshot of the settings that
    // change produced; the snapshot stays valid only for the call.
    virtual void NotifySettingsChanged(const KTAVEngineSettings& settings) = 0;
};
