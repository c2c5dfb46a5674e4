/*
 * Carries values between the preferences view's key-value bindings and the engine's settings.
 * Loading fills the fixed tables, reads the current format and device, builds the device menu and
 * then registers for changes. A choice in the view passes through a setter, which announces its
 * key, alters freshly read settings and stores them whole. The chosen device path is the hub: it
 * decides which device view is shown and whose colour range, audio input and gain the widgets
 * show. Engine callbacks move to the main queue, where they refill the menu or take over the
 * colour range.
 */
#include "application/DXUPreferencesViewController.h"

#include "application/DXUApplicationNibs.h"
#include "application/localization/NSResponderLocalization.h"
#include "application/localization/NSStringHXFoundation.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/units/KTAVUnit.h"
#include "platform/appkit/NSApplication.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSJSONValue.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>
#include <cmath>

namespace {

using Controller = DXUPreferencesViewController;

// The cast is unchecked. It holds because the keys and actions below are registered on this
// controller's class and the notification observer is the controller itself.
Controller& Self(NSObject& object)
{
    return static_cast<Controller&>(object);
}

// An integer of a JSON number; absent (or not a number) counts as 0.
int64_t IntegerOf(const nlohmann::json& value)
{
    if (value.is_number_integer())
        return value.get<int64_t>();
    // Fractions are cut toward zero: 29.97 gives 29 and -6.5 gives -6. NaN and infinity give 0.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? static_cast<int64_t>(number) : 0;
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    return 0;
}

// No path becomes JSON null, which the menu filling tests for to see whether a device is still to
// be chosen.
nlohmann::json PathValue(const std::optional<std::string>& path)
{
    return path ? nlohmann::json(*path) : nlohmann::json();
}

} // namespace

// The controller must be held by a shared pointer: viewDidLoad calls shared_from_this, and the
// engine callbacks rely on weak_from_this.
DXUPreferencesViewControllerPtr DXUPreferencesViewController::viewController()
{
    return std::make_shared<DXUPreferencesViewController>();
}

DXUPreferencesViewController::DXUPreferencesViewController() : NSViewController(kNibName)
{
    DXUApplicationNibs::Register();
}

DXUPreferencesViewController::~DXUPreferencesViewController()
{
    // Both registrations end while the members still exist, since the engine may hold the address
    // of the device observer inside this object.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    _unregisterObserver();
}

// Built once and shared. The names must be exactly those FormatNameForSettings can return, or the
// stored limits would select a name the list lacks.
const nlohmann::json& DXUPreferencesViewController::CorvaneFormatTable()
{
    static const nlohmann::json sTable = [] {
        nlohmann::json table = nlohmann::json::array();
        const auto add = [&table](const char* name, int width, int height, int fps) {
            nlohmann::json value = nlohmann::json::object();
            value["width"] = width;
            value["height"] = height;
            value["fps"] = fps;
            table.push_back({{"name", name}, {"value", value}});
        };
        add("720p30", 1280, 720, 30);
        add("720p60", 1280, 720, 60);
        add("1080p30", 1920, 1080, 30);
        add("1080p60", 1920, 1080, 60);
        return table;
    }();
    return sTable;
}

const nlohmann::json& DXUPreferencesViewController::SorrelRTAudioInputTable()
{
    // The values are the numbers kept in a source's mAudioInput; the gain code picks the HDMI or
    // line-in volume by the same 1 and 2.
    static const nlohmann::json sTable = nlohmann::json::array({
        {{"name", "HDMI"}, {"value", 1}},
        {{"name", "Analog Line-In"}, {"value", 2}},
    });
    return sTable;
}

std::string DXUPreferencesViewController::FormatNameForSettings(int32_t width, int32_t height, double fps)
{
    // Both sides must reach full HD: 1920 x 1080 at 59.94 gives "1080p60", while 1920 x 800 at 25
    // gives "720p30".
    const std::string family = width < 1920 || height < 1080 ? "720" : "1080";
    // NaN is not at most 30, so it counts as the higher rate.
    const std::string rate = fps <= 30.0 ? "30" : "60";
    return family + "p" + rate;
}

bool DXUPreferencesViewController::IsSorrelRTDeviceName(const std::string& name)
{
    return name == "Velmora Lumicap Calix S" || name == "Lumicap Calix S" || name == "Lumicap CalixS";
}

void DXUPreferencesViewController::viewDidLoad()
{
    NSViewController::viewDidLoad();
    // Fetched first, as the settings, the device list and the observers below all go through it.
    mEngine = EngineFacade::Current();
    if (NSViewPtr main = view())
        NSResponderLocalization::localize(*main);
    if (sorrelRTView)
        NSResponderLocalization::localize(*sorrelRTView);

    willChangeValueForKey("corvaneFormats");
    mCorvaneFormats = CorvaneFormatTable();
    didChangeValueForKey("corvaneFormats");
    willChangeValueForKey("sorrelRTAudioInputs");
    mSorrelRTAudioInputs = SorrelRTAudioInputTable();
    didChangeValueForKey("sorrelRTAudioInputs");

    const KTAVCorvaneSettings corvane = mEngine->GetEngineSettings().corvane;
    willChangeValueForKey("selectedCorvaneFormatValue");
    // Written to the field, not through the setter, which would store the rounded format back: a
    // limit of 50 fps reads as "60" and would become 60 just by opening the view.
    mSelectedCorvaneFormatValue =
        FormatNameForSettings(corvane.maxResolutionWidth, corvane.maxResolutionHeight, corvane.maxFramerateFps);
    didChangeValueForKey("selectedCorvaneFormatValue");

    // The device that captures now, when there is one.
    KTAVUnitPtr source;
    if (mEngine->FindSource(11, 1, source).Succeeded() && source) {
        const std::string path = source->GetStringProperty(kKTAVPropDevicePath);
        // Chosen before the menu is filled, so that the filling finds this path and selects its
        // item instead of falling back to the first one.
        if (!path.empty())
            setCaptureDevicePath(path);
    }

    _updateCaptureSources();
    _updateDeviceBasedWidgets();
    _registerObserver();
    // Fills the menu again after registering, so that a device which came or went between the
    // first fill and the registration isn't missed.
    _devicesChanged();

    _updateOBSDetection();
    NSNotificationCenter::defaultCenter().addObserver(
        shared_from_this(),
        [](NSObject* observer, const NSNotification& notification) {
            Self(*observer).applicationDidBecomeActiveNotification(notification);
        },
        NSApplicationDidBecomeActiveNotification, nullptr);
}

void DXUPreferencesViewController::setSelectedCorvaneFormatValue(const std::string& name)
{
    willChangeValueForKey("selectedCorvaneFormatValue");
    mSelectedCorvaneFormatValue = name;
    didChangeValueForKey("selectedCorvaneFormatValue");
    const auto entry = std::find_if(mCorvaneFormats.begin(), mCorvaneFormats.end(),
                                    [&name](const nlohmann::json& format) { return format.value("name", "") == name; });
    // An unknown name still becomes the selected value but leaves the engine alone. "1080p30" goes
    // on to store 1920, 1080 and 30.0.
    if (entry == mCorvaneFormats.end() || !mEngine)
        return;
    const nlohmann::json& value = (*entry)["value"];
    KTAVEngineSettings settings = mEngine->GetEngineSettings();
    settings.corvane.maxResolutionWidth = static_cast<int32_t>(IntegerOf(value["width"]));
    settings.corvane.maxResolutionHeight = static_cast<int32_t>(IntegerOf(value["height"]));
    settings.corvane.maxFramerateFps = static_cast<double>(IntegerOf(value["fps"]));
    storeEngineSettings(settings);
}

void DXUPreferencesViewController::storeEngineSettings(const KTAVEngineSettings& settings)
{
    // While the flag is up, _settingsChanged returns at once. A reaction queued by this call runs
    // later, with the flag down, and then ends at the equality test of setSelectedHDMIColorRange
    // if the range is the same. mEngine must be set; both callers check it.
    mChangingSettings = true;
    mEngine->SetEngineSettings(settings, true, true);
    mChangingSettings = false;
}

// Rebuilds the menu from the engine's sources. The path property is reached by its key name, so
// reads and writes pass through the key's getter and setter. A source without a path is left out,
// as nothing could identify it later.
void DXUPreferencesViewController::_updateSourcesWithPopUpButton(const std::shared_ptr<NSPopUpButton>& popUpButton,
                                                                 const std::string& devicePathProperty)
{
    if (!popUpButton || !mEngine)
        return;
    popUpButton->menu()->removeAllItems();
    // Nothing is selected until the remembered device is found; _updateCaptureSources relies on
    // this to tell that it is gone.
    popUpButton->selectItemAtIndex(-1);
    const nlohmann::json current = valueForKey(devicePathProperty);
    std::vector<NSMenuItemPtr> items;
    NSMenuItemPtr remembered;
    for (const KTAVSourceDescriptor& source : mEngine->GetAvailableSources(11, 1, true)) {
        if (source.mDevicePath.empty())
            continue;
        auto item = std::make_shared<NSMenuItem>(source.mName, SEL(), std::string());
        item->setRepresentedObject(NSJSONValue::With(source.mDevicePath));
        if (current.is_string() && current.get<std::string>() == source.mDevicePath)
            remembered = item;
        items.push_back(std::move(item));
    }
    // Plain byte order of the titles, not the locale's.
    std::stable_sort(items.begin(), items.end(),
                     [](const NSMenuItemPtr& a, const NSMenuItemPtr& b) { return a->title() < b->title(); });
    for (const NSMenuItemPtr& item : items) {
        popUpButton->menu()->addItem(item);
        // True only until the first path is set: with no device yet and sources "Beta" and
        // "Alpha", "Alpha" comes first and its path is stored; at "Beta" the property is no longer
        // null.
        if (valueForKey(devicePathProperty).is_null())
            setValueForKey(static_cast<const NSJSONValue&>(*item->representedObject()).value(), devicePathProperty);
    }
    if (remembered) {
        const auto& all = popUpButton->menu()->itemArray();
        popUpButton->selectItemAtIndex(std::find(all.begin(), all.end(), remembered) - all.begin());
    }
}

void DXUPreferencesViewController::_updateCaptureSources()
{
    const std::shared_ptr<NSPopUpButton> popUp = devicesPopUpButton.lock();
    if (!popUp)
        return;
    _updateSourcesWithPopUpButton(popUp, "captureDevicePath");
    const bool hasItems = popUp->menu()->numberOfItems() != 0;
    // No selection means the former device is gone or there was none. The first item then takes
    // over and its path is stored; with an empty menu the path is cleared, which also removes the
    // device view.
    if (!popUp->selectedItem()) {
        if (hasItems) {
            popUp->selectItemAtIndex(0);
            setCaptureDevicePath(
                static_cast<const NSJSONValue&>(*popUp->selectedItem()->representedObject()).value().get<std::string>());
        } else {
            setCaptureDevicePath(std::nullopt);
        }
    }
    // hasItems was taken before the placeholder title is added, so a menu holding only that title
    // stays disabled; the next filling removes it.
    popUp->setEnabled(hasItems);
    if (!hasItems)
        popUp->addItemWithTitle(NSStringHXFoundation::ls("No capture devices found"));
}

void DXUPreferencesViewController::capturePopUpSelectionChanged(const id& sender)
{
    auto popUp = std::dynamic_pointer_cast<NSPopUpButton>(sender);
    if (!popUp)
        popUp = devicesPopUpButton.lock();
    const NSMenuItemPtr item = popUp ? popUp->selectedItem() : nullptr;
    const auto* path = item ? dynamic_cast<const NSJSONValue*>(item->representedObject().get()) : nullptr;
    // An item without a path string, or no selection at all, clears the device.
    if (path != nullptr && path->value().is_string())
        setCaptureDevicePath(path->value().get<std::string>());
    else
        setCaptureDevicePath(std::nullopt);
}

void DXUPreferencesViewController::setCaptureDevicePath(const std::optional<std::string>& path)
{
    // Keeps a repeated path from rebuilding the view, as when the menu is refilled and the device
    // hasn't changed.
    if (path == mCaptureDevicePath)
        return;
    willChangeValueForKey("captureDevicePath");
    mCaptureDevicePath = path;
    didChangeValueForKey("captureDevicePath");
    std::string name;
    bool found = false;
    if (path && mEngine) {
        // Only the path is kept, so the name that picks the view is looked up again. A path that
        // no source has any more gives no device view.
        for (const KTAVSourceDescriptor& source : mEngine->GetAvailableSources(11, 1, true)) {
            if (!source.mDevicePath.empty() && source.mDevicePath == *path) {
                name = source.mName;
                found = true;
                break;
            }
        }
    }
    setSelectedDeviceView(found && IsSorrelRTDeviceName(name) ? sorrelRTView : nullptr);
    // Without a path this returns at once and the widgets keep the last device's values.
    _updateDeviceBasedWidgets();
}

void DXUPreferencesViewController::setSelectedDeviceView(const NSViewPtr& newView)
{
    if (newView == mSelectedDeviceView)
        return;
    const NSViewPtr host = deviceHostView.lock();
    // The height constraint goes off before a new view is pinned to the host, as the two could
    // contradict each other; it goes on again when the device view is taken away.
    if (deviceViewHeightConstraint)
        deviceViewHeightConstraint->setActive(false);
    if (!mSelectedDeviceViewContraints.empty()) {
        if (host)
            host->removeConstraints(mSelectedDeviceViewContraints);
        willChangeValueForKey("selectedDeviceViewContraints");
        mSelectedDeviceViewContraints.clear();
        didChangeValueForKey("selectedDeviceViewContraints");
    }
    if (host) {
        // A copy is walked, because taking a subview out changes the host's own list.
        const std::vector<NSViewPtr> subviews = host->subviews();
        for (const NSViewPtr& subview : subviews)
            subview->removeFromSuperview();
    }
    willChangeValueForKey("selectedDeviceView");
    mSelectedDeviceView = newView;
    didChangeValueForKey("selectedDeviceView");
    if (newView) {
        // Constraints between the view and the host can only be added once the view is inside the
        // host.
        if (host)
            host->addSubview(newView);
        std::vector<NSLayoutConstraintPtr> constraints;
        for (const char* format : {"H:|[view]|", "V:|[view]|"}) {
            const auto made = NSLayoutConstraint::constraintsWithVisualFormat(format, {{"view", newView}});
            constraints.insert(constraints.end(), made.begin(), made.end());
        }
        willChangeValueForKey("selectedDeviceViewContraints");
        mSelectedDeviceViewContraints = constraints;
        didChangeValueForKey("selectedDeviceViewContraints");
        if (host)
            host->addConstraints(constraints);
    } else if (deviceViewHeightConstraint) {
        deviceViewHeightConstraint->setActive(true);
    }
}

void DXUPreferencesViewController::_updateDeviceBasedWidgets()
{
    if (!mCaptureDevicePath || !mEngine)
        return;
    const KTAVEngineSourceSettings settings = mEngine->GetEngineSettings().GetSourceSettings(*mCaptureDevicePath);
    // The fields are written directly: the setters would store the values just read back into the
    // engine.
    willChangeValueForKey("selectedHDMIColorRange");
    mSelectedHDMIColorRange = settings.mVideoColorRange;
    didChangeValueForKey("selectedHDMIColorRange");
    willChangeValueForKey("selectedSorrelRTAudioInput");
    mSelectedSorrelRTAudioInput = settings.mAudioInput;
    didChangeValueForKey("selectedSorrelRTAudioInput");
    std::optional<int64_t> gain;
    // Volumes are stored 128 higher than the gain shown: 122 is shown as -6 and 128 as 0. With any
    // other input the last gain stays.
    if (settings.mAudioInput == 2)
        gain = settings.mAudioInputVolumeLineIn - 128;
    else if (settings.mAudioInput == 1)
        gain = settings.mAudioInputVolumeHDMI - 128;
    if (gain) {
        willChangeValueForKey("sorrelRTAudioGain");
        mSorrelRTAudioGain = *gain;
        didChangeValueForKey("sorrelRTAudioGain");
    }
}

KTAVEngineSourceSettings DXUPreferencesViewController::sourceSettings() const
{
    // Without a device the caller gets default settings to alter; setSourceSettings drops them
    // under the same condition.
    if (!mCaptureDevicePath || !mEngine)
        return KTAVEngineSourceSettings();
    return mEngine->GetEngineSettings().GetSourceSettings(*mCaptureDevicePath);
}

void DXUPreferencesViewController::setSourceSettings(const KTAVEngineSourceSettings& sourceSettings)
{
    if (!mCaptureDevicePath || !mEngine)
        return;
    KTAVEngineSettings settings = mEngine->GetEngineSettings();
    settings.SetSourceSettings(*mCaptureDevicePath, sourceSettings);
    storeEngineSettings(settings);
}

void DXUPreferencesViewController::setSelectedHDMIColorRange(int64_t range)
{
    // Also ends the loop through the engine: storing a range may bring _settingsChanged back here
    // with the same value.
    if (range == mSelectedHDMIColorRange)
        return;
    willChangeValueForKey("selectedHDMIColorRange");
    mSelectedHDMIColorRange = range;
    didChangeValueForKey("selectedHDMIColorRange");
    KTAVEngineSourceSettings settings = sourceSettings();
    settings.mVideoColorRange = range;
    setSourceSettings(settings);
}

void DXUPreferencesViewController::setSelectedSorrelRTAudioInput(const nlohmann::json& input)
{
    // Compared as integers, so 2 and 2.0 are the same input, and null equals 0.
    if (IntegerOf(input) == IntegerOf(mSelectedSorrelRTAudioInput))
        return;
    willChangeValueForKey("selectedSorrelRTAudioInput");
    mSelectedSorrelRTAudioInput = IntegerOf(input);
    didChangeValueForKey("selectedSorrelRTAudioInput");
    KTAVEngineSourceSettings settings = sourceSettings();
    settings.mAudioInput = IntegerOf(input);
    setSourceSettings(settings);
    // Each input has its own volume, so the gain is read again: going from HDMI at 128 to line-in
    // at 134 moves it from 0 to 6. This must follow the storing, as the input is read back from
    // the engine.
    _updateDeviceBasedWidgets();
}

void DXUPreferencesViewController::setSorrelRTAudioGain(const nlohmann::json& gain)
{
    KTAVEngineSourceSettings settings = sourceSettings();
    // Stored as given: the device keeps its gain within its own range.
    const int64_t value = IntegerOf(gain);
    if (value == IntegerOf(mSorrelRTAudioGain))
        return;
    willChangeValueForKey("sorrelRTAudioGain");
    mSorrelRTAudioGain = value;
    didChangeValueForKey("sorrelRTAudioGain");
    // The input comes from the stored settings, not from the property. A gain of -6 on line-in is
    // stored as 122; with an input other than 1 or 2 the property changes but no volume does.
    if (settings.mAudioInput == 2)
        settings.mAudioInputVolumeLineIn = value + 128;
    else if (settings.mAudioInput == 1)
        settings.mAudioInputVolumeHDMI = value + 128;
    setSourceSettings(settings);
}

void DXUPreferencesViewController::_registerObserver()
{
    // Engine threads only post; the controller is reached on the main queue,
    // and not at all once it is gone.
    const std::weak_ptr<NSObject> weak = weak_from_this();
    // Posts a member function to the main queue. The lock is taken there, not here, and keeps the
    // controller alive until the reaction has returned.
    const auto onMain = [weak](void (Controller::*reaction)()) {
        dispatch_async(dispatch_get_main_queue(), [weak, reaction] {
            if (auto self = std::static_pointer_cast<Controller>(weak.lock()))
                ((*self).*reaction)();
        });
    };
    // The device observer is added only under this condition; mObservingDevices remembers whether
    // it was, so that the removal matches.
    if (mEngine->IsManagerInitialized() && mEngine->HasDeviceChangeHandler()) {
        _deviceChangeObserver.mCallbackContext = nullptr;
        _deviceChangeObserver.mCallbackLambda = [onMain](void*, const std::string&, KTAVPropertyKVPair,
                                                         KVCProperty*) { onMain(&Controller::_devicesChanged); };
        mEngine->AddDeviceChangeObserver(&_deviceChangeObserver);
        mObservingDevices = true;
    }
    _notificationChangeHandler = std::make_shared<KTAVSettingsNotificationChangeHandler>();
    // Set before the handler is added, so that the first notification already finds it.
    _notificationChangeHandler->SetChangeFunction([onMain] { onMain(&Controller::_settingsChanged); });
    mEngine->AddSettingsNotificationHandler(_notificationChangeHandler);
    mObservingNotifications = true;
}

void DXUPreferencesViewController::_unregisterObserver()
{
    // Both go, whichever was taken: the engine keeps a plain pointer to the
    // device observer.
    if (!mEngine)
        return;
    if (mObservingDevices)
        mEngine->RemoveDeviceChangeObserver(&_deviceChangeObserver);
    mObservingDevices = false;
    if (mObservingNotifications && _notificationChangeHandler) {
        // Emptied first, so a notification that still reaches the handler posts nothing more.
        _notificationChangeHandler->SetChangeFunction(nullptr);
        mEngine->RemoveSettingsNotificationHandler(_notificationChangeHandler);
    }
    mObservingNotifications = false;
    _notificationChangeHandler.reset();
}

void DXUPreferencesViewController::_devicesChanged()
{
    NSApplication::AssertMainThread("DXUPreferencesViewController::_devicesChanged");
    // What changed isn't looked at: the whole menu is rebuilt, which also chooses another device
    // if the current one has gone.
    _updateCaptureSources();
}

void DXUPreferencesViewController::_settingsChanged()
{
    NSApplication::AssertMainThread("DXUPreferencesViewController::_settingsChanged");
    if (mChangingSettings || !mCaptureDevicePath || !mEngine)
        return;
    // Only the colour range is taken over here. If it differs, the setter stores it again, and a
    // notification caused by that finds it equal and ends.
    setSelectedHDMIColorRange(mEngine->GetEngineSettings().GetSourceSettings(*mCaptureDevicePath).mVideoColorRange);
}

ObjCClass* DXUPreferencesViewController::Class()
{
    // Registered once, on the first call. Keys given only a getter are for reading; a setter may
    // be handed any JSON and turns a wrong type into a plain value itself.
    static ObjCClass* const sClass = [] {
        ObjCClass* cls = ObjCClass::Register("DXUPreferencesViewController", NSViewController::Class());
        cls->addKey(
            "captureDevicePath", [](NSObject& self) { return PathValue(Self(self).captureDevicePath()); },
            [](NSObject& self, const nlohmann::json& value) {
                Self(self).setCaptureDevicePath(value.is_string() ? std::optional<std::string>(value.get<std::string>())
                                                                  : std::nullopt);
            });
        cls->addKey("corvaneFormats", [](NSObject& self) { return Self(self).corvaneFormats(); });
        cls->addKey(
            "selectedCorvaneFormatValue",
            [](NSObject& self) { return nlohmann::json(Self(self).selectedCorvaneFormatValue()); },
            [](NSObject& self, const nlohmann::json& value) {
                Self(self).setSelectedCorvaneFormatValue(value.is_string() ? value.get<std::string>() : std::string());
            });
        cls->addKey(
            "selectedHDMIColorRange", [](NSObject& self) { return nlohmann::json(Self(self).selectedHDMIColorRange()); },
            [](NSObject& self, const nlohmann::json& value) { Self(self).setSelectedHDMIColorRange(IntegerOf(value)); });
        cls->addKey("sorrelRTAudioInputs", [](NSObject& self) { return Self(self).sorrelRTAudioInputs(); });
        cls->addKey(
            "selectedSorrelRTAudioInput", [](NSObject& self) { return Self(self).selectedSorrelRTAudioInput(); },
            [](NSObject& self, const nlohmann::json& value) { Self(self).setSelectedSorrelRTAudioInput(value); });
        cls->addKey(
            "sorrelRTAudioGain", [](NSObject& self) { return Self(self).sorrelRTAudioGain(); },
            [](NSObject& self, const nlohmann::json& value) { Self(self).setSorrelRTAudioGain(value); });
        cls->addKey("changingSettings", [](NSObject& self) { return nlohmann::json(Self(self).changingSettings()); });

        // Takes a boolean or a number: 0 is off, 1 is on, 0.5 is cut to 0 and so is off, and text
        // counts as off.
        const auto option = [cls](const char* key, bool (Controller::*getter)() const, void (Controller::*setter)(bool)) {
            cls->addKey(
                key, [getter](NSObject& self) { return nlohmann::json((Self(self).*getter)()); },
                [setter](NSObject& self, const nlohmann::json& value) {
                    (Self(self).*setter)(value.is_boolean() ? value.get<bool>() : IntegerOf(value) != 0);
                });
        };
        option("launchAtLogin", &Controller::launchAtLogin, &Controller::setLaunchAtLogin);
        option("automaticallyRestartCapturing", &Controller::automaticallyRestartCapturing,
               &Controller::setAutomaticallyRestartCapturing);
        option("automaticallyStartOBS", &Controller::automaticallyStartOBS, &Controller::setAutomaticallyStartOBS);
        cls->addKey("versionString", [](NSObject& self) { return nlohmann::json(Self(self).versionString()); });
        cls->addKey("obsAvailable", [](NSObject& self) { return nlohmann::json(Self(self).obsAvailable()); });
        cls->addKey("obsPluginAvailable",
                    [](NSObject& self) { return nlohmann::json(Self(self).obsPluginAvailable()); });
        cls->addKey("obsAvailableImage", [](NSObject& self) { return nlohmann::json(Self(self).obsAvailableImage()); });
        cls->addKey("obsAvailableTextColor",
                    [](NSObject& self) { return nlohmann::json(Self(self).obsAvailableTextColor()); });
        cls->addKey("obsAvailableVersion",
                    [](NSObject& self) { return nlohmann::json(Self(self).obsAvailableVersion()); });
        cls->addKey("obsPluginAvailableImage",
                    [](NSObject& self) { return nlohmann::json(Self(self).obsPluginAvailableImage()); });
        cls->addKey("obsPluginAvailableTextColor",
                    [](NSObject& self) { return nlohmann::json(Self(self).obsPluginAvailableTextColor()); });
        // A change of obsAvailable is announced for these keys too, so their bindings follow it.
        cls->setKeyPathsForValuesAffecting("obsAvailableImage", {"obsAvailable"});
        cls->setKeyPathsForValuesAffecting("obsAvailableTextColor", {"obsAvailable"});
        cls->setKeyPathsForValuesAffecting("obsAvailableVersion", {"obsAvailable"});
        cls->setKeyPathsForValuesAffecting("obsPluginAvailableImage", {"obsPluginAvailable"});
        cls->setKeyPathsForValuesAffecting("obsPluginAvailableTextColor", {"obsPluginAvailable"});

        // The actions, reached through the responder chain.
        const auto action = [cls](const SEL& selector, void (Controller::*method)(const id&)) {
            // A call without arguments hands the method a null sender instead of reading from an
            // empty list.
            cls->addMethod(selector, 1, [method](NSObject* self, const std::vector<id>& arguments) {
                (Self(*self).*method)(arguments.empty() ? id() : arguments.front());
            });
        };
        action("capturePopUpSelectionChanged:", &Controller::capturePopUpSelectionChanged);
        action("downloadOBS:", &Controller::downloadOBS);
        action("downloadNDIPlugin:", &Controller::downloadNDIPlugin);
        action("launchOBS:", &Controller::launchOBS);
        return cls;
    }();
    return sClass;
}
