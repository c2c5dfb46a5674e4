/*
 * Starts the engine, puts the status item on screen, repeats a usage ping and answers or forwards
 * the menu's actions. The class initialiser prepares the engine and the registered defaults that
 * launching then reads. Launching sets up updates and the login item, may wait on a modal OBS
 * warning, then probes the NDI runtime and shows the status item controller. Actions either run
 * through the methods registered with the class or go to a handler looked up afresh each time, in
 * the key window first and then the status item controller. Entries set in DXUApplicationSeams
 * replace the matching built-in steps.
 */
#include "application/AppDelegate.h"

#include "application/DXUApplicationSeams.h"
#include "application/DXUOBSDetection.h"
#include "application/DXUPreferencesViewController.h"
#include "application/DXUTrackUsageOperation.h"
#include "application/EngineFacade.h"
#include "application/localization/NSStringHXFoundation.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSAppearance.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/coreservices/LSSharedFileList.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSUserDefaultsController.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Compared by identity.
const char* const kDefaultsLoginAtLaunchObservationContext = "kDefaultsLoginAtLaunchObservationContext";

const char* const kDefaultNDIToolsBaseURL = "https://ndi.video";
// OBS Studio's plug-in folders on this system, where the setting names none.
const char* const kDefaultOBSPluginFolders[] = {
    "/usr/lib/obs-plugins",
    "/usr/lib/x86_64-linux-gnu/obs-plugins",
    "/usr/local/lib/obs-plugins",
    "~/.config/obs-studio/plugins/obs-ndi/bin/64bit",
};

// Follows symbolic links and accepts a folder as well as a file. Whatever makes stat fail, be it a
// missing path or one that cannot be reached, counts as absent.
bool FileExists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Expands only a leading "~/": with HOME set to /home/u, "~/.config/x" becomes
// "/home/u/.config/x", as substr(1) keeps the slash. Paths such as "/usr/lib" or "~other/x" come
// back unchanged. Without a usable HOME the result is empty, and the caller has to skip it.
std::string ExpandHome(const std::string& folder)
{
    if (folder.rfind("~/", 0) != 0)
        return folder;
    const char* home = getenv("HOME");
    return home != nullptr && *home != '\0' ? std::string(home) + folder.substr(1) : std::string();
}

std::string Localized(const std::string& text)
{
    return NSStringHXFoundation::ls(text);
}

} // namespace

// Must run on the main thread. A repeated call sets the names and registers the defaults again,
// but skips the engine steps once the manager is initialised.
void AppDelegate::initialize()
{
    NSApplication::AssertMainThread("AppDelegate::initialize");
    const std::shared_ptr<EngineFacade> engine = EngineFacade::Current();
    // The names go in ahead of InitManager, so the manager starts with them already set.
    engine->SetApplicationNames("Pontaro", "Pontaro", "Pontaro");
    if (!engine->IsManagerInitialized()) {
        // Each step runs on whatever the one before left; none is checked.
        engine->InitManager();
        // The settings are loaded from this folder, so it has to be obtained before
        // LoadEngineSettings.
        const std::string supportFolder = engine->GetApplicationSupportFolder(true);
        engine->GetMoviesFolder(true);
        engine->LoadEngineSettings(supportFolder);
    }
    const std::string defaultsPath = NSBundle::mainBundle()->pathForResource("DXUDefaults", "plist");
    if (!defaultsPath.empty()) {
        const std::optional<nlohmann::json> defaults = NSPropertyListSerialization::propertyListWithContentsOfFile(defaultsPath);
        // Only a dictionary can be registered; a list that cannot be read or has another shape
        // leaves the defaults as they were. Registered values are fallbacks, so a setting the user
        // has stored still wins.
        if (defaults && defaults->is_object())
            NSUserDefaults::standardUserDefaults()->registerDefaults(*defaults);
    }
}

AppDelegate::~AppDelegate()
{
    // Launching may never have finished, in which case there is no observer to remove. The plain
    // this pointer is used because shared_from_this would throw once the last owner is gone.
    if (mObservingLaunchAtLogin)
        NSUserDefaultsController::sharedUserDefaultsController()->removeObserver(
            this, "values.LaunchAtLogin", kDefaultsLoginAtLaunchObservationContext);
    // A scheduled timer is also held by its run loop, so dropping the pointer here would not be
    // enough to stop the pings.
    if (mTrackingTimer)
        mTrackingTimer->invalidate();
}

// The order matters: the login item is brought in line before its setting is observed, and the OBS
// warning is modal, so the status item and the first ping wait until it is answered.
void AppDelegate::applicationDidFinishLaunching(const NSNotification&)
{
    DXUApplicationSeams& seams = DXUApplicationSeams::Shared();
    if (seams.setUpUpdater)
        seams.setUpUpdater();
    else
        _setUpUpdater();
    if (seams.updateLoginItem)
        seams.updateLoginItem();
    else
        _updateLoginItem();
    // Options 0 ask for no initial notification, which is why the login item was updated directly
    // just above. From here on, changes arrive in observeValueForKeyPath with this context.
    NSUserDefaultsController::sharedUserDefaultsController()->addObserver(
        shared_from_this(), "values.LaunchAtLogin", 0, kDefaultsLoginAtLaunchObservationContext);
    mObservingLaunchAtLogin = true;

    showOBSWarningWhenNeeded();

    // The completion runs before this call returns, so capturing this is enough. Were the check to
    // answer later, the capture would have to keep the delegate alive or test that it still is.
    checkCameraAndMicrophoneAccess([this](bool) {
        checkNDILib();
        setStatusItemController(DXUStatusItemController::controller());
        // checkNDILib ran while no controller was set, so it could only record its result; the new
        // controller is told here, before it is shown.
        mStatusItemController->setNdiAvailable(mNdiAvailable);
        mStatusItemController->show();
    });

    // The seam is looked up at each ping and not captured, so one that is set or cleared later
    // takes effect at the next firing.
    const auto ping = [] {
        if (DXUApplicationSeams::Shared().runUsagePing)
            DXUApplicationSeams::Shared().runUsagePing();
        else
            DXUTrackUsageOperation::run();
    };
    ping();
    // The timer first fires after ten seconds, hence the direct ping before it. The setter also
    // stops a timer left from an earlier call.
    setTrackingTimer(NSTimer::scheduledTimerWithTimeInterval(10.0, true, [ping](NSTimer&) { ping(); }));
}

// Returns silently when the user has suppressed the warning or when OBS and the plug-in are both
// found. With OBS present but no plug-in, for example, the alert is still shown.
void AppDelegate::showOBSWarningWhenNeeded()
{
    const std::shared_ptr<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    if (defaults->boolForKey("DontShowOBSMissingWarning"))
        return;
    // Both questions are asked, as the warning covers either.
    const bool obsInstalled = DXUIsOBSInstalled();
    const bool pluginInstalled = isOBSPluginInstalled();
    if (obsInstalled && pluginInstalled)
        return;
    auto alert = std::make_shared<NSAlert>();
    alert->setAlertStyle(NSAlertStyle::Warning);
    alert->setMessageText(Localized("OBS or NDI® plugin not installed"));
    alert->setInformativeText(Localized("Install OBS and the NDI® plugin for OBS to receive audio and video "
                                        "transmitted by Pontaro. Open preferences to download both."));
    alert->addButtonWithTitle(Localized("Preferences"));
    alert->addButtonWithTitle(Localized("Cancel"));
    alert->setShowsSuppressionButton(true);
    NSBeep();
    const NSModalResponse answer = alert->runModal();
    // The checkbox counts whichever button closed the alert, so it is stored before the answer is
    // looked at: Cancel with the box ticked also silences later launches.
    if (alert->suppressionButtonState() == NSControlStateValueOn)
        defaults->setBool(true, "DontShowOBSMissingWarning");
    if (answer == NSAlertFirstButtonReturn)
        showPreferences(nullptr);
}

void AppDelegate::applicationWillTerminate(const NSNotification&)
{
    // A termination before launching finished has no controller to stop.
    if (!mStatusItemController)
        return;
    // Marked first, so that stopping does not bring the placeholder back.
    mStatusItemController->setTerminating(true);
    mStatusItemController->stopCapture(nullptr);
}

// Tries the runtime by loading and unloading it, and keeps only whether that worked. It can be
// called again later; a controller that exists by then is updated at once.
void AppDelegate::checkNDILib()
{
    const KTAVResult loaded = EngineFacade::Current()->LoadAndUnloadNDIRuntime();
    mNdiAvailable = loaded.Succeeded();
    // The menu only offers the download; the log tells a refused runtime
    // from a missing one.
    if (!mNdiAvailable)
        NSLog("NDI runtime not available: %s", loaded.GetMessage().c_str());
    if (mStatusItemController)
        mStatusItemController->setNdiAvailable(mNdiAvailable);
}

// Grants access at once, without asking, and calls the completion synchronously. The completion
// must not be empty, as calling an empty std::function throws.
void AppDelegate::checkCameraAndMicrophoneAccess(const std::function<void(bool granted)>& completion)
{
    completion(true);
}

// Keeps at most one preferences window. While its controller is held, a further call only brings
// that window forward; closing the window drops the controller, so the next call builds a new one.
void AppDelegate::showPreferences(const id&)
{
    const NSApplicationPtr application = NSApplication::sharedApplication();
    application->activateIgnoringOtherApps(true);
    if (mPreferencesWindowController) {
        if (NSWindowPtr window = mPreferencesWindowController->window())
            window->makeKeyAndOrderFront(nullptr);
        return;
    }
    DXUWindowControllerPtr controller = DXUWindowController::windowController();
    // The delegate owns the controller and the controller holds this callback, so a strong pointer
    // here would form a cycle that keeps both alive.
    const std::weak_ptr<NSObject> weak = weak_from_this();
    controller->setWindowWillClose([weak](DXUWindowController&, const NSNotification&) {
        if (auto self = std::static_pointer_cast<AppDelegate>(weak.lock()))
            self->setPreferencesWindowController(nullptr);
    });
    // The seam may supply another view controller. If the chosen maker returns null, the window
    // opens without that content.
    const auto& make = DXUApplicationSeams::Shared().makePreferencesViewController;
    if (NSViewControllerPtr view = make ? make() : DXUPreferencesViewController::viewController())
        controller->setContentViewController(std::move(view));
    if (NSWindowPtr window = controller->window()) {
        window->setTitle(Localized("Pontaro"));
        window->setAppearance(NSAppearance::appearanceNamed(NSAppearanceNameDarkAqua));
        window->center();
    }
    controller->showWindow(nullptr);
    application->activateIgnoringOtherApps(true);
    // Stored last because the move empties the local pointer, which the steps above still use.
    setPreferencesWindowController(std::move(controller));
}

void AppDelegate::showAboutDialog(const id&)
{
    const NSApplicationPtr application = NSApplication::sharedApplication();
    // With a null target the application looks for a responder to the action itself; this object
    // is only passed as the sender.
    application->sendAction("orderFrontStandardAboutPanel:", nullptr, shared_from_this());
    application->activateIgnoringOtherApps(true);
}

void AppDelegate::downloadNDILibrary(const id&)
{
    // The page is opened first, since terminate may not return. Quitting means the runtime is
    // probed again at the next start.
    NSWorkspace::sharedWorkspace().openURL(ndiDownloadURL());
    NSApplication::sharedApplication()->terminate(nullptr);
}

// This is the check the user asks for, so it passes force as true, which lets it run even when
// automatic checks are switched off.
void AppDelegate::checkForUpdates(const id& sender)
{
    if (DXUApplicationSeams::Shared().checkForUpdates)
        DXUApplicationSeams::Shared().checkForUpdates(sender);
    else
        _checkForUpdatesForce(true, sender);
}

// Enables the three actions listed here without further questions. For others the handler decides:
// through its own validator if it has one, otherwise by whether it responds to the action. With no
// handler the item is disabled.
bool AppDelegate::validateUserInterfaceItem(NSMenuItem& item)
{
    const SEL& action = item.action();
    if (action == "showPreferences:" || action == "showAboutDialog:" || action == "downloadNDILibrary:")
        return true;
    const id handler = _findViewControllerRespondingToSelector(action);
    if (!handler)
        return false;
    if (auto* validator = dynamic_cast<NSUserInterfaceValidations*>(handler.get()))
        return validator->validateUserInterfaceItem(item);
    return handler->respondsToSelector(action);
}

// These actions are not implemented here. respondsToSelector, methodSignatureForSelector and
// forwardInvocation all consult this one set, so a new forwarded action needs adding only here.
const std::set<std::string>& AppDelegate::_forwardSelectors()
{
    static const std::set<std::string> sSelectors = {"changeCaptureDevice:", "stopCapture:", "terminateInBackground:"};
    return sSelectors;
}

// The key window's controllers come first, so an open window can take over an action. The fallback
// is returned without asking whether it responds, and is null before launching has finished.
id AppDelegate::_findViewControllerRespondingToSelector(const SEL& action) const
{
    if (NSWindowPtr window = NSApplication::sharedApplication()->keyWindow())
        if (std::shared_ptr<NSWindowController> controller = window->windowController())
            if (id found = _findViewControllerRespondingToSelector(action, controller->contentViewController()))
                return found;
    return mStatusItemController;
}

// Searches depth first, a parent before its children and children in order, so the outermost
// controller that responds wins. Null means nobody in this tree does.
id AppDelegate::_findViewControllerRespondingToSelector(const SEL& action, const NSViewControllerPtr& parent)
{
    if (!parent)
        return nullptr;
    if (parent->respondsToSelector(action))
        return parent;
    for (const NSViewControllerPtr& child : parent->childViewControllers())
        if (id found = _findViewControllerRespondingToSelector(action, child))
            return found;
    return nullptr;
}

bool AppDelegate::respondsToSelector(const SEL& selector) const
{
    return _forwardSelectors().count(selector) != 0 || NSResponder::respondsToSelector(selector);
}

// For a forwarded action the result always holds a value, if need be a signature with no
// arguments; forwardInvocation relies on that when it dereferences it.
std::optional<NSMethodSignature> AppDelegate::methodSignatureForSelector(const SEL& selector) const
{
    if (_forwardSelectors().count(selector) == 0)
        return NSResponder::methodSignatureForSelector(selector);
    // A forwarded action is called as its handler declares it; one the
    // handler cannot describe takes no arguments.
    if (const id handler = _findViewControllerRespondingToSelector(selector))
        if (const std::optional<NSMethodSignature> signature = handler->methodSignatureForSelector(selector))
            return signature;
    return NSMethodSignature{0};
}

bool AppDelegate::forwardInvocation(const SEL& selector, const std::vector<id>& arguments)
{
    if (_forwardSelectors().count(selector) == 0)
        return NSResponder::forwardInvocation(selector, arguments);
    const id handler = _findViewControllerRespondingToSelector(selector);
    if (!handler)
        return false;
    // Passes no more arguments than the handler declares or the caller gave. A handler declaring 0
    // that is sent one sender gets an empty list; one declaring 2 gets just the one. A negative
    // count is treated as 0 before the conversion to an unsigned size.
    const size_t taken = size_t(std::max(0, methodSignatureForSelector(selector)->numberOfArguments));
    const std::vector<id> passed(arguments.begin(), arguments.begin() + std::min(taken, arguments.size()));
    return handler->performSelector(selector, passed);
}

void AppDelegate::observeValueForKeyPath(const std::string& keyPath, NSObject* object, const nlohmann::json& change,
                                         const void* context)
{
    // The context pointer alone tells this observation apart; the key path is not examined.
    // Anything else belongs to the superclass.
    if (context == kDefaultsLoginAtLaunchObservationContext) {
        if (DXUApplicationSeams::Shared().updateLoginItem)
            DXUApplicationSeams::Shared().updateLoginItem();
        else
            _updateLoginItem();
        return;
    }
    NSResponder::observeValueForKeyPath(keyPath, object, change, context);
}

bool AppDelegate::isOBSPluginInstalled()
{
    if (FileExists(kOBSPluginPath))
        return true;
    nlohmann::json folders = NSUserDefaults::standardUserDefaults()->objectForKey(kOBSPluginFoldersKey);
    // The built-in folders stand in only when the setting is not an array. An empty array is
    // respected and means that no further folder is searched.
    if (!folders.is_array()) {
        folders = nlohmann::json::array();
        for (const char* folder : kDefaultOBSPluginFolders)
            folders.push_back(folder);
    }
    for (const nlohmann::json& folder : folders) {
        if (!folder.is_string())
            continue;
        const std::string expanded = ExpandHome(folder.get<std::string>());
        if (!expanded.empty() && FileExists(expanded + "/obs-ndi.so"))
            return true;
    }
    return false;
}

std::string AppDelegate::ndiDownloadURL()
{
    std::string base = NSUserDefaults::standardUserDefaults()->stringForKey(kNDIToolsBaseURLKey);
    if (base.empty())
        base = kDefaultNDIToolsBaseURL;
    // The path added below starts with a slash, so those ending the base are removed to avoid a
    // doubled one.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/ndi/tools/#download-tools";
}

void AppDelegate::setTrackingTimer(std::shared_ptr<NSTimer> timer)
{
    // Handing in the timer already held leaves it running; any other value, null included, stops
    // the old one first.
    if (mTrackingTimer && mTrackingTimer != timer)
        mTrackingTimer->invalidate();
    mTrackingTimer = std::move(timer);
}

// Builds the class once, on first use, and returns the same pointer afterwards; the initialisation
// of a function's static is thread-safe.
ObjCClass* AppDelegate::Class()
{
    static ObjCClass* const sClass = [] {
        ObjCClass* cls = ObjCClass::Register("AppDelegate", NSResponder::Class());
        // Adapts a member function to the one-argument action form. A message sent without
        // arguments reaches the method with a null sender. The cast is unchecked, so these methods
        // must be invoked on an AppDelegate.
        const auto action = [cls](const SEL& selector, void (AppDelegate::*method)(const id&)) {
            cls->addMethod(selector, 1, [method](NSObject* self, const std::vector<id>& arguments) {
                (static_cast<AppDelegate&>(*self).*method)(arguments.empty() ? id() : arguments.front());
            });
        };
        action("showPreferences:", &AppDelegate::showPreferences);
        action("showAboutDialog:", &AppDelegate::showAboutDialog);
        action("downloadNDILibrary:", &AppDelegate::downloadNDILibrary);
        action("checkForUpdates:", &AppDelegate::checkForUpdates);
        return cls;
    }();
    return sClass;
}
