#pragma once

#include "application/DXUNoDeviceNDISource.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/core/KVObserverDelegate.h"
#include "engine/settings/KTAVEngineSourceSettings.h"
#include "engine/settings/KTAVSettingsNotificationChangeHandler.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSStatusItem.h"
#include "platform/appkit/NSUserInterfaceValidations.h"
#include "platform/coregraphics/CGGeometry.h"
#include "platform/foundation/NSTimer.h"
#include "platform/objc/NSObject.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EngineFacade;
class KTAVUnitPropertiesObserver;
class KVCProperty;
struct KTAVPropertyKVPair;
class DXUStatusItemController;
using DXUStatusItemControllerPtr = std::shared_ptr<DXUStatusItemController>;

// The object behind the status item: the device menu, the user's choice of
// capture device kept in the engine settings, and the reactions to device
// arrivals, removals and settings changes. The engine tells of those on its
// own threads; each reaction is posted to the main queue, in the order told,
// and reaches the controller only while it lives. Everything else runs on
// the main thread. The menu's items reach it through the responder chain and
// the application delegate.
class DXUStatusItemController : public NSObject, public NSUserInterfaceValidations {
public:
    // A new controller, registered with the engine and with its menu built;
    // it schedules the launch decision.
    static DXUStatusItemControllerPtr controller();
    ~DXUStatusItemController() override;

    // Makes the status item (once) and attaches the menu.
    void show();

    bool ndiAvailable() const { return mNdiAvailable; }
    // Rebuilds the menu when the value changed.
    void setNdiAvailable(bool available);
    bool terminating() const { return mTerminating; }
    void setTerminating(bool terminating) { mTerminating = terminating; }
    bool active() const { return mActive; }
    // The capture state: the status item's images, the menu and the watchdog.
    void setActive(bool active);
    bool noDeviceSourceActive() const { return mNoDeviceSourceActive; }
    // Starts or stops the placeholder NDI sender.
    void setNoDeviceSourceActive(bool active);
    const DXUNoDeviceNDISourcePtr& noDeviceSource() const { return mNoDeviceSource; }
    void setNoDeviceSource(DXUNoDeviceNDISourcePtr source) { mNoDeviceSource = std::move(source); }
    bool deviceConnectionValid() const { return mDeviceConnectionValid; }
    void setDeviceConnectionValid(bool valid) { mDeviceConnectionValid = valid; }
    int32_t deviceError() const { return mDeviceError; }
    void setDeviceError(int32_t error) { mDeviceError = error; }

    // The user default "ShouldBeActive": whether the user wants capture.
    bool shouldBeActive() const;
    void setShouldBeActive(bool active);

    // Entries {"title", "devicePath"} of the maker's USB capture devices,
    // enumerated afresh and sorted by title.
    nlohmann::json availableDevices() const;
    std::optional<std::string> selectedCaptureDeviceName() const;
    bool isSelectedCaptureDeviceAvailable() const;
    bool obsRunning() const;

    const NSStatusItemPtr& statusItem() const { return mStatusItem; }
    const NSMenuPtr& statusItemMenu() const { return mStatusItemMenu; }
    const std::optional<std::string>& selectedCaptureDevicePath() const { return mSelectedCaptureDevicePath; }
    const KTAVEngineSourceSettings& currentDeviceSourceSettings() const { return mCurrentDeviceSourceSettings; }
    const KTAVUnitPtr& ndiSink() const { return mNdiSink; }
    void setNdiSink(KTAVUnitPtr sink) { mNdiSink = std::move(sink); }
    int64_t zeroConnectionCount() const { return mZeroConnectionCount; }
    void setZeroConnectionCount(int64_t count) { mZeroConnectionCount = count; }
    const std::shared_ptr<NSTimer>& watchDog() const { return mWatchDog; }
    void setWatchDog(std::shared_ptr<NSTimer> timer);

    bool validateUserInterfaceItem(NSMenuItem& item) override;

    // Actions.
    void changeCaptureDevice(const id& sender);
    void terminateInBackground(const id& sender);
    void startCapture(const id& sender);
    void stopCapture(const id& sender);

    // The placeholder picture's pixels, rows of width x 4 bytes of
    // premultiplied B, G, R, A from the top row, and its size.
    using PlaceholderImageCallback = std::function<void(const std::vector<uint8_t>& bytes, CGSize size)>;
    // Draws the placeholder picture at the NDI output's maximum resolution:
    // the background, the message centred, the device name near the bottom
    // (either may be absent), and hands it to the callback before returning.
    void _produceNDIPlaceholderImageWithMessage(const std::optional<std::string>& message,
                                                const std::optional<std::string>& deviceName,
                                                const PlaceholderImageCallback& callback);

    // Renews the NDI sink's placeholder picture while a pipeline exists.
    void _updateNDISinkPlaceholderImage();
    // Draws the idle picture and sends it through the placeholder sender.
    void _sendIdlePlaceholderImage();
    // Prepares the placeholder sender, and sends its picture, once the NDI
    // runtime can be loaded where it could not when the sender started.
    void _refreshIdlePlaceholderImage();

    // Capture start as the launch decision and the menu use it.
    bool _startCapture();
    // Replaces the watchdog timer to fit the capture state.
    void _updateWatchDog();
    void _activateMainSourceUnitObserver(bool activate);
    void _mainSourcePropertiesChanged();
    std::shared_ptr<KTAVUnitPropertiesObserver> _addObserverToUnit(const KTAVUnitPtr& unit);
    void _removeObserver(const std::shared_ptr<KTAVUnitPropertiesObserver>& observer, const KTAVUnitPtr& unit);
    // On the main thread, for a change of the main source's properties.
    void unitPropertiesDidChange(const std::string& key, KVCProperty* property, const KTAVPropertyKVPair& pair);
    void _updateMenu();
    void _changeCaptureDevice(const std::optional<std::string>& devicePath);
    void _updateSelectedCaptureDevicePath();
    void _deviceChanged();
    void _settingsChanged();

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

    DXUStatusItemController() = default;

private:
    void init();
    void _registerObserver();
    void _unregisterObserver();
    void launchDecision();
    // Capture again, a second after a device change stopped it.
    void restartCapture();
    // The running pipeline's main capture source; empty when none.
    KTAVUnitPtr findMainSource();
    NSMenuItemPtr menuItem(const std::string& title, const SEL& action) const;

    std::shared_ptr<EngineFacade> mEngine;
    bool mDeviceChangeHandlerTaken = false;
    KVObserverDelegate mDeviceChangeObserver;
    std::shared_ptr<KTAVSettingsNotificationChangeHandler> mNotificationChangeHandler;
    KTAVUnitPtr mNdiSink;
    int64_t mZeroConnectionCount = 0;
    KTAVEngineSourceSettings mCurrentDeviceSourceSettings;
    bool mNdiAvailable = false;
    bool mTerminating = false;
    bool mActive = false;
    bool mNoDeviceSourceActive = false;
    static constexpr int64_t kIdleRuntimeRetryTicks = 10;
    int64_t mIdleRuntimeTicks = 0;
    bool mDeviceConnectionValid = false;
    int32_t mDeviceError = 0;
    NSStatusItemPtr mStatusItem;
    NSMenuPtr mStatusItemMenu;
    std::optional<std::string> mSelectedCaptureDevicePath;
    std::shared_ptr<NSTimer> mWatchDog;
    DXUNoDeviceNDISourcePtr mNoDeviceSource;
    std::shared_ptr<KTAVUnitPropertiesObserver> mMainSourceObserver;
};
