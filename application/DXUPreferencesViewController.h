#pragma once

#include "application/EngineFacade.h"
#include "engine/core/KVObserverDelegate.h"
#include "engine/settings/KTAVEngineSourceSettings.h"
#include "engine/settings/KTAVSettingsNotificationChangeHandler.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSViewController.h"
#include "platform/foundation/NSNotification.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DXUPreferencesViewController;
using DXUPreferencesViewControllerPtr = std::shared_ptr<DXUPreferencesViewController>;

// The content of the preferences window, loaded from the nib
// "DXUPreferencesView". It edits the engine settings by copy (the stream
// format, and for the Calix S family the colour range, the audio input and
// its gain), follows device arrivals and settings changes made elsewhere,
// and shows the application's options, its version, whether OBS Studio and
// its NDI plug-in are installed, with links to download either.
class DXUPreferencesViewController : public NSViewController {
public:
    static constexpr const char* kNibName = "DXUPreferencesView";
    // The user-default keys of the help server's base address and of the
    // install prefix the update check requires.
    static constexpr const char* kHelpBaseURLKey = "HelpBaseURL";

    static DXUPreferencesViewControllerPtr viewController();

    DXUPreferencesViewController();
    ~DXUPreferencesViewController() override;

    void viewDidLoad() override;

    // Outlets, connected by the nib.
    std::weak_ptr<NSView> deviceHostView;
    NSViewPtr sorrelRTView;
    NSLayoutConstraintPtr deviceViewHeightConstraint;
    std::weak_ptr<NSPopUpButton> devicesPopUpButton;

    // The stream formats and audio inputs the pop-ups offer.
    static const nlohmann::json& CorvaneFormatTable();
    static const nlohmann::json& SorrelRTAudioInputTable();
    // The format name of a maximum resolution and frame rate.
    static std::string FormatNameForSettings(int32_t width, int32_t height, double fps);
    // Whether a device title belongs to the family with the device sub-view.
    static bool IsSorrelRTDeviceName(const std::string& name);

    // Device and stream settings.
    const std::optional<std::string>& captureDevicePath() const { return mCaptureDevicePath; }
    void setCaptureDevicePath(const std::optional<std::string>& path);
    const NSViewPtr& selectedDeviceView() const { return mSelectedDeviceView; }
    void setSelectedDeviceView(const NSViewPtr& view);
    const std::vector<NSLayoutConstraintPtr>& selectedDeviceViewContraints() const { return mSelectedDeviceViewContraints; }
    const nlohmann::json& corvaneFormats() const { return mCorvaneFormats; }
    const std::string& selectedCorvaneFormatValue() const { return mSelectedCorvaneFormatValue; }
    void setSelectedCorvaneFormatValue(const std::string& name);
    int64_t selectedHDMIColorRange() const { return mSelectedHDMIColorRange; }
    void setSelectedHDMIColorRange(int64_t range);
    const nlohmann::json& sorrelRTAudioInputs() const { return mSorrelRTAudioInputs; }
    const nlohmann::json& selectedSorrelRTAudioInput() const { return mSelectedSorrelRTAudioInput; }
    void setSelectedSorrelRTAudioInput(const nlohmann::json& input);
    const nlohmann::json& sorrelRTAudioGain() const { return mSorrelRTAudioGain; }
    void setSorrelRTAudioGain(const nlohmann::json& gain);
    bool changingSettings() const { return mChangingSettings; }
    KTAVEngineSourceSettings sourceSettings() const;
    void setSourceSettings(const KTAVEngineSourceSettings& settings);

    void capturePopUpSelectionChanged(const id& sender);

    // Application options, kept in the user defaults.
    bool launchAtLogin() const;
    void setLaunchAtLogin(bool value);
    bool automaticallyRestartCapturing() const;
    void setAutomaticallyRestartCapturing(bool value);
    bool automaticallyStartOBS() const;
    void setAutomaticallyStartOBS(bool value);
    std::string versionString() const;

    // OBS Studio and its plug-in.
    bool obsAvailable() const { return mObsAvailable; }
    bool obsPluginAvailable() const { return mObsPluginAvailable; }
    std::string obsAvailableImage() const;
    std::string obsAvailableTextColor() const;
    std::string obsAvailableVersion() const;
    std::string obsPluginAvailableImage() const;
    std::string obsPluginAvailableTextColor() const;
    void _updateOBSDetection();
    void applicationDidBecomeActiveNotification(const NSNotification& notification);
    void downloadOBS(const id& sender);
    void downloadNDIPlugin(const id& sender);
    void launchOBS(const id& sender);
    // The help links: the "HelpBaseURL" setting's base and the link's path;
    // empty while the setting is empty.
    static std::string HelpLinkURL(const std::string& path);

    // Engine notifications, each reached on the main queue.
    void _devicesChanged();
    void _settingsChanged();

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    void _updateCaptureSources();
    void _updateSourcesWithPopUpButton(const std::shared_ptr<NSPopUpButton>& popUpButton,
                                       const std::string& devicePathProperty);
    void _updateDeviceBasedWidgets();
    void _registerObserver();
    void _unregisterObserver();
    void storeEngineSettings(const KTAVEngineSettings& settings);
    void setOption(const char* key, bool value);

    std::shared_ptr<EngineFacade> mEngine;
    bool mObservingDevices = false;
    bool mObservingNotifications = false;
    KVObserverDelegate _deviceChangeObserver;
    std::shared_ptr<KTAVSettingsNotificationChangeHandler> _notificationChangeHandler;

    std::optional<std::string> mCaptureDevicePath;
    NSViewPtr mSelectedDeviceView;
    std::vector<NSLayoutConstraintPtr> mSelectedDeviceViewContraints;
    nlohmann::json mCorvaneFormats = nlohmann::json::array();
    std::string mSelectedCorvaneFormatValue;
    int64_t mSelectedHDMIColorRange = 0;
    nlohmann::json mSorrelRTAudioInputs = nlohmann::json::array();
    nlohmann::json mSelectedSorrelRTAudioInput;
    nlohmann::json mSorrelRTAudioGain;
    bool mChangingSettings = false;
    bool mObsAvailable = false;
    bool mObsPluginAvailable = false;
};
