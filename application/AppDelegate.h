#pragma once

#include "application/DXUStatusItemController.h"
#include "application/DXUWindowController.h"
#include "platform/appkit/NSApplicationDelegate.h"
#include "platform/appkit/NSResponder.h"
#include "platform/appkit/NSUserInterfaceValidations.h"
#include "platform/appkit/NSViewController.h"
#include "platform/foundation/NSTimer.h"
#include "platform/updater/SUUpdater.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The application's top object: prepares the engine before anything else
// runs (the class initialiser), brings the status item up once launching has
// finished, stops capture at termination, opens the preferences and the
// about panel, and routes the status menu's actions to their handler.
class AppDelegate : public NSResponder,
                    public NSApplicationDelegate,
                    public NSUserInterfaceValidations,
                    public SUUpdaterDelegate {
public:
    // The user-default keys of the two settings this object reads.
    static constexpr const char* kNDIToolsBaseURLKey = "NDIToolsBaseURL";
    static constexpr const char* kOBSPluginFoldersKey = "OBSPluginFolders";
    // The update server's base address (empty: no checks) and the folder
    // the application must be installed under to be updated.
    static constexpr const char* kUpdateServerURLKey = "UpdateServerURL";
    static constexpr const char* kInstallPrefixKey = "InstallPrefix";
    static constexpr const char* kUpdateFeedPath = "/mac/trv-updates/feed.xml";
    // The plug-in file where the platform keeps it.
    static constexpr const char* kOBSPluginPath = "/Library/Application Support/obs-studio/plugins/obs-ndi/bin/obs-ndi.so";

    // Engine names, engine start-up, folders, settings and user defaults.
    static void initialize();

    AppDelegate() = default;
    ~AppDelegate() override;

    void applicationDidFinishLaunching(const NSNotification& notification) override;
    void applicationWillTerminate(const NSNotification& notification) override;

    void checkNDILib();
    void checkCameraAndMicrophoneAccess(const std::function<void(bool granted)>& completion);

    // Actions.
    void showPreferences(const id& sender);
    void showAboutDialog(const id& sender);
    void downloadNDILibrary(const id& sender);
    void checkForUpdates(const id& sender);

    bool validateUserInterfaceItem(NSMenuItem& item) override;

    // The update framework's set-up, a check the user asked for, and the
    // login item brought in line with "LaunchAtLogin".
    void _setUpUpdater();
    void _checkForUpdatesForce(bool force, const id& sender);
    void _updateLoginItem();
    bool updaterMayCheckForUpdates(SUUpdater& updater) override;
    std::optional<SUAppcastItem> bestValidUpdateInAppcast(const std::vector<SUAppcastItem>& items,
                                                          SUUpdater& updater) override;
    // Shows how a check ended: an offer opens the version's page when the
    // user wants; a background check shows only offers.
    static void presentUpdateResult(const SUUpdateCheckResult& result);
    // The "InstallPrefix" setting, else the build's install prefix.
    static std::string installPrefix();
    // The name and target of the application's login item.
    static std::string loginItemName();
    static std::string loginItemTarget();

    static const std::set<std::string>& _forwardSelectors();
    id _findViewControllerRespondingToSelector(const SEL& action) const;
    static id _findViewControllerRespondingToSelector(const SEL& action, const NSViewControllerPtr& parent);
    bool respondsToSelector(const SEL& selector) const override;
    std::optional<NSMethodSignature> methodSignatureForSelector(const SEL& selector) const override;
    bool forwardInvocation(const SEL& selector, const std::vector<id>& arguments) override;
    void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const nlohmann::json& change,
                                const void* context) override;

    // Whether OBS Studio's NDI plug-in file exists: at the platform's path,
    // then in the folders of the "OBSPluginFolders" setting.
    static bool isOBSPluginInstalled();
    // The NDI tools download page: the "NDIToolsBaseURL" setting's base,
    // path "/ndi/tools/" and fragment "download-tools".
    static std::string ndiDownloadURL();

    const DXUStatusItemControllerPtr& statusItemController() const { return mStatusItemController; }
    void setStatusItemController(DXUStatusItemControllerPtr controller) { mStatusItemController = std::move(controller); }
    const DXUWindowControllerPtr& preferencesWindowController() const { return mPreferencesWindowController; }
    void setPreferencesWindowController(DXUWindowControllerPtr controller)
    {
        mPreferencesWindowController = std::move(controller);
    }
    bool ndiAvailable() const { return mNdiAvailable; }
    void setNdiAvailable(bool available) { mNdiAvailable = available; }
    bool forceCheckingForUpdates() const { return mForceCheckingForUpdates; }
    void setForceCheckingForUpdates(bool force) { mForceCheckingForUpdates = force; }
    const std::shared_ptr<NSTimer>& trackingTimer() const { return mTrackingTimer; }
    void setTrackingTimer(std::shared_ptr<NSTimer> timer);

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    void showOBSWarningWhenNeeded();

    bool mNdiAvailable = false;
    bool mForceCheckingForUpdates = false;
    bool mObservingLaunchAtLogin = false;
    DXUStatusItemControllerPtr mStatusItemController;
    DXUWindowControllerPtr mPreferencesWindowController;
    std::shared_ptr<NSTimer> mTrackingTimer;
};
