/*
 * Runs the status bar item: it builds the menu of capture devices, keeps the chosen device in the
 * engine settings and reacts when devices or settings change. The engine settings hold the
 * selection, and mSelectedCaptureDevicePath is a copy that _updateSelectedCaptureDevicePath reads
 * back. Engine callbacks are queued to the main queue, where they reach _deviceChanged and
 * _settingsChanged. The "ShouldBeActive" default records whether the user wants capturing at all,
 * while mActive tells whether it is running. Objects come from controller(), because init needs a
 * shared owner to exist.
 */
#include "application/DXUStatusItemController.h"

#include "application/DXUOBSDetection.h"
#include "application/EngineFacade.h"
#include "application/localization/NSStringHXFoundation.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/units/KTAVUnit.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSJSONValue.h"
#include "platform/foundation/NSUserDefaultsController.h"

#include <algorithm>

namespace {

constexpr int32_t kUSBCaptureDeviceType = 11;
constexpr int32_t kCaptureUsageType = 1;

// The device path a menu item carries; none for "Disabled".
std::optional<std::string> RepresentedPath(const NSMenuItem& item)
{
    // The pointer form of dynamic_cast gives null for a missing object as well as for one of
    // another type, so both count as no path.
    const auto* value = dynamic_cast<const NSJSONValue*>(item.representedObject().get());
    if (value == nullptr || !value->value().is_string())
        return std::nullopt;
    return value->value().get<std::string>();
}

// Picks the fallback device. The list from availableDevices() is sorted by title, so this is the
// first title in that order, not the device connected first.
std::optional<std::string> FirstDevicePath(const nlohmann::json& devices)
{
    // front() on an empty array is undefined, so the empty list is answered first.
    if (devices.empty())
        return std::nullopt;
    return devices.front()["devicePath"].get<std::string>();
}

// Runs the reaction a second later on the main queue; the task holds the
// controller until then.
void AfterOneSecond(const std::shared_ptr<DXUStatusItemController>& controller,
                    void (DXUStatusItemController::*reaction)())
{
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), dispatch_get_main_queue(),
                   [controller, reaction] { ((*controller).*reaction)(); });
}

} // namespace

// Construction and init are separate steps: init calls shared_from_this and weak_from_this, which
// work only once make_shared has handed over ownership.
DXUStatusItemControllerPtr DXUStatusItemController::controller()
{
    auto controller = std::make_shared<DXUStatusItemController>();
    controller->init();
    return controller;
}

// The engine must be set first, since the steps after it query it. The selected path is loaded
// before the launch decision is scheduled, because that decision tests whether the selected device
// is present.
void DXUStatusItemController::init()
{
    mEngine = EngineFacade::Current();
    _updateMenu();
    _registerObserver();
    _updateSelectedCaptureDevicePath();
    if (shouldBeActive()) {
        AfterOneSecond(std::static_pointer_cast<DXUStatusItemController>(shared_from_this()),
                       &DXUStatusItemController::launchDecision);
    } else {
        setNoDeviceSourceActive(true);
        _updateWatchDog();
    }
}

DXUStatusItemController::~DXUStatusItemController()
{
    // Observers go first, while the members their callbacks use still exist. The timer is then
    // invalidated, as dropping this pointer alone would not stop a timer that something else still
    // holds.
    _unregisterObserver();
    if (mWatchDog)
        mWatchDog->invalidate();
    mWatchDog.reset();
}

// Capturing starts at launch only if NDI is available, the selected device is present and OBS is
// running. If one of these fails, the no-device source is turned on and the watchdog updated
// instead.
void DXUStatusItemController::launchDecision()
{
    if (mNdiAvailable && !isSelectedCaptureDeviceAvailable())
        _changeCaptureDevice(FirstDevicePath(availableDevices()));
    if (mNdiAvailable && isSelectedCaptureDeviceAvailable() && obsRunning()) {
        _startCapture();
        return;
    }
    setNoDeviceSourceActive(true);
    _updateWatchDog();
}

void DXUStatusItemController::_registerObserver()
{
    // The answer is kept so that _unregisterObserver removes the device observer only if it was
    // added here.
    mDeviceChangeHandlerTaken = mEngine->HasDeviceChangeHandler();
    // Engine threads only post; the controller is reached on the main queue,
    // and not at all once it is gone.
    const std::weak_ptr<NSObject> weak = weak_from_this();
    // The task locks the weak pointer on the main queue and holds the result for the whole
    // reaction, so the controller cannot be destroyed halfway through it.
    const auto onMain = [weak](void (DXUStatusItemController::*reaction)()) {
        dispatch_async(dispatch_get_main_queue(), [weak, reaction] {
            if (auto self = std::static_pointer_cast<DXUStatusItemController>(weak.lock()))
                ((*self).*reaction)();
        });
    };
    mDeviceChangeObserver.mCallbackContext = nullptr;
    mDeviceChangeObserver.mCallbackLambda = [onMain](void*, const std::string&, KTAVPropertyKVPair, KVCProperty*) {
        onMain(&DXUStatusItemController::_deviceChanged);
    };
    if (mDeviceChangeHandlerTaken)
        mEngine->AddDeviceChangeObserver(&mDeviceChangeObserver);
    mNotificationChangeHandler = std::make_shared<KTAVSettingsNotificationChangeHandler>();
    // The function is set before the handler is handed to the engine, so a notification never
    // finds it without one.
    mNotificationChangeHandler->SetChangeFunction([onMain] { onMain(&DXUStatusItemController::_settingsChanged); });
    mEngine->AddSettingsNotificationHandler(mNotificationChangeHandler);
}

void DXUStatusItemController::_unregisterObserver()
{
    // The engine keeps a plain pointer to the device observer: it must let
    // go of it before the controller does.
    if (!mEngine)
        return;
    if (mDeviceChangeHandlerTaken)
        mEngine->RemoveDeviceChangeObserver(&mDeviceChangeObserver);
    mDeviceChangeHandlerTaken = false;
    if (mNotificationChangeHandler) {
        // Clearing the function first means that a handler still held elsewhere no longer calls
        // into this controller's reactions.
        mNotificationChangeHandler->SetChangeFunction(nullptr);
        mEngine->RemoveSettingsNotificationHandler(mNotificationChangeHandler);
        mNotificationChangeHandler.reset();
    }
}

void DXUStatusItemController::show()
{
    NSApplication::AssertMainThread("DXUStatusItemController::show");
    // The item is created once and reused by later calls. A menu built earlier is waiting in
    // mStatusItemMenu and is attached below.
    if (!mStatusItem)
        mStatusItem = NSStatusBar::systemStatusBar().statusItemWithLength(30.0);
    mStatusItem->setImage(NSImage::imageNamed("StatusItemTemplate"));
    mStatusItem->setHighlightsBy(9);
    mStatusItem->setMenu(mStatusItemMenu);
}

void DXUStatusItemController::setNdiAvailable(bool available)
{
    if (available == mNdiAvailable)
        return;
    mNdiAvailable = available;
    _updateMenu();
}

bool DXUStatusItemController::shouldBeActive() const
{
    const nlohmann::json value =
        NSUserDefaultsController::sharedUserDefaultsController()->values()->valueForKey("ShouldBeActive");
    return value.is_boolean() ? value.get<bool>() : (value.is_number() && value.get<double>() != 0);
}

void DXUStatusItemController::setShouldBeActive(bool active)
{
    NSUserDefaultsController::sharedUserDefaultsController()->values()->setValueForKey(active, "ShouldBeActive");
}

// Asks the engine anew on each call, so the result reflects the devices present now. The name and
// availability checks both search this list.
nlohmann::json DXUStatusItemController::availableDevices() const
{
    nlohmann::json devices = nlohmann::json::array();
    for (const KTAVSourceDescriptor& source :
         mEngine->GetAvailableSources(kUSBCaptureDeviceType, kCaptureUsageType, true)) {
        // An empty path could not identify a device, and it would also match a selection whose
        // stored path is empty.
        if (source.mDevicePath.empty())
            continue;
        devices.push_back({{"title", source.mName}, {"devicePath", source.mDevicePath}});
    }
    // Titles compare byte by byte, so "Zeta" comes before "alpha". The stable sort leaves devices
    // with equal titles in the engine's order.
    std::stable_sort(devices.begin(), devices.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
        return a["title"].get<std::string>() < b["title"].get<std::string>();
    });
    return devices;
}

std::optional<std::string> DXUStatusItemController::selectedCaptureDeviceName() const
{
    for (const nlohmann::json& device : availableDevices())
        if (mSelectedCaptureDevicePath && device["devicePath"] == *mSelectedCaptureDevicePath)
            return device["title"].get<std::string>();
    return std::nullopt;
}

bool DXUStatusItemController::isSelectedCaptureDeviceAvailable() const
{
    for (const nlohmann::json& device : availableDevices())
        if (mSelectedCaptureDevicePath && device["devicePath"] == *mSelectedCaptureDevicePath)
            return true;
    return false;
}

bool DXUStatusItemController::obsRunning() const
{
    return DXUIsOBSRunning();
}

void DXUStatusItemController::setWatchDog(std::shared_ptr<NSTimer> timer)
{
    // The replaced timer is invalidated so that two never run side by side. Setting the current
    // timer again leaves it running, and passing null stops the watchdog.
    if (mWatchDog && mWatchDog != timer)
        mWatchDog->invalidate();
    mWatchDog = std::move(timer);
}

NSMenuItemPtr DXUStatusItemController::menuItem(const std::string& title, const SEL& action) const
{
    return std::make_shared<NSMenuItem>(NSStringHXFoundation::ls(title), action, "");
}

// Builds a whole new menu each time instead of editing the old one. It sets no check marks;
// validateUserInterfaceItem works those out for each item.
void DXUStatusItemController::_updateMenu()
{
    auto menu = std::make_shared<NSMenu>();
    if (mNdiAvailable) {
        const nlohmann::json devices = availableDevices();
        if (!devices.empty()) {
            // This item gets no represented object, and that absence is how changeCaptureDevice
            // and validateUserInterfaceItem recognise it.
            menu->addItem(menuItem("Disabled", "changeCaptureDevice:"));
            for (const nlohmann::json& device : devices) {
                // Device titles are used as they are, while the fixed texts go through menuItem()
                // and its localisation lookup.
                auto item = std::make_shared<NSMenuItem>(device["title"].get<std::string>(), "changeCaptureDevice:", "");
                item->setRepresentedObject(NSJSONValue::With(device["devicePath"]));
                menu->addItem(item);
            }
        } else {
            menu->addItem(menuItem("Please connect a capture device.", SEL()));
        }
    } else {
        menu->addItem(menuItem("Please install NDI Library…", "downloadNDILibrary:"));
    }
    menu->addItem(NSMenuItem::separatorItem());
    menu->addItem(menuItem("Preferences…", "showPreferences:"));
    menu->addItem(NSMenuItem::separatorItem());
    menu->addItem(menuItem("Quit Pontaro", "terminateInBackground:"));
    mStatusItemMenu = menu;
    // Before show() there is no status item, so the menu is only stored.
    if (mStatusItem)
        mStatusItem->setMenu(menu);
}

bool DXUStatusItemController::validateUserInterfaceItem(NSMenuItem& item)
{
    if (item.action() == "changeCaptureDevice:") {
        const std::optional<std::string> path = RepresentedPath(item);
        bool on = false;
        // "Disabled" is checked while the user wants no capturing, even if a device path is still
        // selected. Otherwise the device with the selected path is checked, and if that device is
        // not in the menu, nothing is.
        if (!path && !shouldBeActive())
            on = true;
        else if (shouldBeActive())
            on = path && mSelectedCaptureDevicePath && *path == *mSelectedCaptureDevicePath;
        item.setState(on ? NSControlStateValueOn : NSControlStateValueOff);
        return true;
    }
    return item.action() == "stopCapture:" || item.action() == "terminateInBackground:";
}

void DXUStatusItemController::changeCaptureDevice(const id& sender)
{
    const auto* item = dynamic_cast<const NSMenuItem*>(sender.get());
    const std::optional<std::string> path = item ? RepresentedPath(*item) : std::nullopt;
    if (path) {
        setShouldBeActive(true);
        // mActive is read before stopCapture, which may change it. A running capture is stopped
        // around the switch and started again on the new device; if none was running, only the
        // choice is stored here.
        const bool wasActive = mActive;
        if (wasActive)
            stopCapture(nullptr);
        _changeCaptureDevice(path);
        if (wasActive)
            startCapture(nullptr);
    } else {
        // The wish is cleared before the capture stops, so code that asks shouldBeActive() in the
        // meantime already sees false.
        setShouldBeActive(false);
        stopCapture(nullptr);
    }
}

void DXUStatusItemController::terminateInBackground(const id&)
{
    NSStatusBar::systemStatusBar().removeStatusItem(mStatusItem);
    mStatusItem.reset();
    mStatusItemMenu.reset();
    // The task keeps the controller alive until it runs. Queueing it lets the current menu action
    // return before the application is told to terminate.
    auto self = std::static_pointer_cast<DXUStatusItemController>(shared_from_this());
    dispatch_async(dispatch_get_main_queue(),
                   [self] { NSApplication::sharedApplication()->sendAction("terminate:", nullptr, self); });
}

void DXUStatusItemController::startCapture(const id&)
{
    _startCapture();
}

void DXUStatusItemController::restartCapture()
{
    startCapture(nullptr);
}

// Writes the choice to the engine only; mSelectedCaptureDevicePath changes when
// _updateSelectedCaptureDevicePath next reads it back. Without a path, or with one the engine does
// not list, the selector keeps type 1 and usage 1 and no path is assigned.
void DXUStatusItemController::_changeCaptureDevice(const std::optional<std::string>& devicePath)
{
    KTAVSourceSelector selector;
    selector.sourceDeviceType = 1;
    selector.sourceUsageType = 1;
    if (devicePath) {
        for (const KTAVSourceDescriptor& source : mEngine->GetAvailableSources(0, 0, false)) {
            if (source.mDevicePath == *devicePath) {
                selector.sourceDeviceType = source.mSourceType;
                selector.sourceUsageType = source.mUsageType;
                selector.sourceDevicePath = source.mDevicePath;
                break;
            }
        }
    }
    // The settings are read, changed in one field and written back whole, which keeps everything
    // apart from the primary source as it was.
    KTAVEngineSettings settings = mEngine->GetEngineSettings();
    settings.primarySource = selector;
    mEngine->SetEngineSettings(settings, true, true);
}

void DXUStatusItemController::_updateSelectedCaptureDevicePath()
{
    const KTAVEngineSettings settings = mEngine->GetEngineSettings();
    mSelectedCaptureDevicePath = settings.primarySource.sourceDevicePath;
    _updateMenu();
    // The assignment above guarantees a value here, though it may be an empty path.
    mCurrentDeviceSourceSettings = settings.GetSourceSettings(*mSelectedCaptureDevicePath);
}

// Example: capturing runs on A and A is unplugged while B remains. The capture stops, B becomes
// the primary source, the copy of the path is refreshed, and restartCapture follows a second
// later.
void DXUStatusItemController::_deviceChanged()
{
    const bool wasActive = mActive;
    if (mActive && !isSelectedCaptureDeviceAvailable())
        stopCapture(nullptr);
    // The replacement is chosen only while the user wants capturing. With no device left,
    // FirstDevicePath gives none and the selector falls back to its defaults.
    if (shouldBeActive() && !isSelectedCaptureDeviceAvailable())
        _changeCaptureDevice(FirstDevicePath(availableDevices()));
    // Must follow the possible switch above, so that the stored path and source settings belong to
    // the new primary source.
    _updateSelectedCaptureDevicePath();
    if (wasActive && !mActive)
        AfterOneSecond(std::static_pointer_cast<DXUStatusItemController>(shared_from_this()),
                       &DXUStatusItemController::restartCapture);
}

void DXUStatusItemController::_settingsChanged()
{
    const KTAVEngineSettings settings = mEngine->GetEngineSettings();
    const std::string path = settings.primarySource.sourceDevicePath;
    const KTAVEngineSourceSettings source = settings.GetSourceSettings(path);
    // A changed path goes through _deviceChanged, which also reloads mCurrentDeviceSourceSettings.
    // The comparison below then normally finds no difference, so a mere change of device does not
    // ask for a reset.
    if (!mSelectedCaptureDevicePath || *mSelectedCaptureDevicePath != path)
        _deviceChanged();
    // Only the colour range and the audio input lead to a reset of the sink; a change in another
    // source setting is just recorded below. The comparison must come before the old settings are
    // overwritten.
    const bool pictureOrSoundChanged = source.mVideoColorRange != mCurrentDeviceSourceSettings.mVideoColorRange ||
                                       source.mAudioInput != mCurrentDeviceSourceSettings.mAudioInput;
    if (pictureOrSoundChanged && mNdiSink)
        mNdiSink->SetBoolProperty(kKTAVPropCorvaneShouldReset, true, false);
    mCurrentDeviceSourceSettings = source;
    _updateNDISinkPlaceholderImage();
}

ObjCClass* DXUStatusItemController::Class()
{
    // The static is initialised once, on the first call, so the class and its actions are
    // registered a single time.
    static ObjCClass* const sClass = [] {
        ObjCClass* cls = ObjCClass::Register("DXUStatusItemController", nullptr);
        const auto action = [cls](const SEL& selector, void (DXUStatusItemController::*method)(const id&)) {
            // Adapts a method to the selector call: a call without arguments passes an empty
            // sender. The cast is unchecked, so the receiver must really be a
            // DXUStatusItemController.
            cls->addMethod(selector, 1, [method](NSObject* self, const std::vector<id>& arguments) {
                (static_cast<DXUStatusItemController&>(*self).*method)(arguments.empty() ? id() : arguments.front());
            });
        };
        action("changeCaptureDevice:", &DXUStatusItemController::changeCaptureDevice);
        action("terminateInBackground:", &DXUStatusItemController::terminateInBackground);
        action("startCapture:", &DXUStatusItemController::startCapture);
        action("stopCapture:", &DXUStatusItemController::stopCapture);
        return cls;
    }();
    return sClass;
}
