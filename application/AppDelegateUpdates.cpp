// The application delegate's login item and software-update checks.

#include "application/AppDelegate.h"
#include "application/localization/NSStringHXFoundation.h"
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/coreservices/LSSharedFileList.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSUserDefaultsController.h"

#ifndef PONTARO_INSTALL_PREFIX
// Used only when the build does not define the prefix itself, and overridden in turn by the
// "InstallPrefix" setting.
#define PONTARO_INSTALL_PREFIX "/usr/local"
#endif

namespace {

// Reads through the shared controller's values, the same object whose "LaunchAtLogin" is observed.
// A boolean counts as it is and a number is true unless it is 0; a missing value, or text such as
// "YES", is false.
bool DefaultsControllerBool(const char* key)
{
    const nlohmann::json value = NSUserDefaultsController::sharedUserDefaultsController()->values()->valueForKey(key);
    if (value.is_boolean())
        return value.get<bool>();
    return value.is_number() && value.get<double>() != 0.0;
}

std::string Localized(const std::string& text)
{
    return NSStringHXFoundation::ls(text);
}

// Returns text as it stands and a number in its written form, so 42 becomes "42". A missing key or
// a value of another type gives an empty string.
std::string InfoString(const char* key)
{
    const nlohmann::json info = NSBundle::mainBundle()->infoDictionary();
    const auto found = info.find(key);
    if (found == info.end())
        return std::string();
    return found->is_string() ? found->get<std::string>() : found->is_number() ? found->dump() : std::string();
}

// Keeps at least one character, so the root folder survives: "/opt/app//" becomes "/opt/app",
// while "/" stays "/". An empty text stays empty.
std::string WithoutTrailingSlashes(std::string text)
{
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

// Configures the shared updater from the settings and the bundle, without starting a check itself.
// Its values are read once here, so a changed server address is not picked up until this runs
// again.
void AppDelegate::_setUpUpdater()
{
    SUUpdater& updater = SUUpdater::sharedUpdater();
    updater.setDelegate(std::static_pointer_cast<AppDelegate>(shared_from_this()));
    // Without a server address the updater fetches nothing.
    const std::string server =
        WithoutTrailingSlashes(NSUserDefaults::standardUserDefaults()->stringForKey(kUpdateServerURLKey));
    // The feed path begins with a slash, which is why the server address was stripped of its own.
    updater.setFeedURL(server.empty() ? std::string() : server + kUpdateFeedPath);
    updater.setAutomaticallyChecksForUpdates(DefaultsControllerBool("AutomaticallyCheckForUpdates"));
    updater.setSendsSystemProfile(false);
    updater.setCurrentVersion(InfoString("CFBundleVersion"));
    updater.setResultHandler(presentUpdateResult);
}

// A forced check passes whatever the setting says; a background one needs automatic checks to be
// on. The setting is read at each question, so a change applies without a new set-up.
bool AppDelegate::updaterMayCheckForUpdates(SUUpdater&)
{
    return mForceCheckingForUpdates || DefaultsControllerBool("AutomaticallyCheckForUpdates");
}

// Takes the first item and compares no versions here, so the order of the feed decides which one
// is considered. An empty feed gives no update.
std::optional<SUAppcastItem> AppDelegate::bestValidUpdateInAppcast(const std::vector<SUAppcastItem>& items, SUUpdater&)
{
    if (items.empty())
        return std::nullopt;
    return items.front();
}

std::string AppDelegate::installPrefix()
{
    const std::string setting = NSUserDefaults::standardUserDefaults()->stringForKey(kInstallPrefixKey);
    return WithoutTrailingSlashes(setting.empty() ? std::string(PONTARO_INSTALL_PREFIX) : setting);
}

// Checks only when the executable lies under the install prefix, and otherwise explains in an
// alert why it cannot. With the prefix "/usr/local", "/usr/local/bin/app" goes on to the check,
// while "/home/u/build/app" gets the alert.
void AppDelegate::_checkForUpdatesForce(bool force, const id&)
{
    // The executable as the process was started; a relative name is taken
    // as the executable's real path.
    const std::vector<std::string> arguments = NSProcessInfo::processInfo().arguments();
    std::string executable = arguments.empty() ? std::string() : arguments.front();
    if (executable.empty() || executable[0] != '/')
        executable = NSProcessInfo::processInfo().executablePath();
    // A plain prefix test on the text, as the folder's name is written.
    if (executable.rfind(installPrefix(), 0) == 0) {
        SUUpdater& updater = SUUpdater::sharedUpdater();
        // Set again because a seam may have replaced _setUpUpdater at launch, leaving the updater
        // without this delegate.
        updater.setDelegate(std::static_pointer_cast<AppDelegate>(shared_from_this()));
        // The flag is raised just for the duration of the call, where updaterMayCheckForUpdates
        // reads it. Left raised, it would let later background checks past the user's setting.
        setForceCheckingForUpdates(force);
        updater.checkForUpdates();
        setForceCheckingForUpdates(false);
        return;
    }
    auto alert = std::make_shared<NSAlert>();
    alert->setAlertStyle(NSAlertStyle::Critical);
    alert->setMessageText(Localized("Can not be updated."));
    alert->setInformativeText(
        Localized("This application has not been started from the Applications folder and not be updated."));
    alert->addButtonWithTitle(Localized("OK"));
    NSBeep();
    alert->runModal();
}

void AppDelegate::presentUpdateResult(const SUUpdateCheckResult& result)
{
    using Kind = SUUpdateCheckResult::Kind;
    // A background check interrupts the user only for an offer; its errors go to the log and its
    // other outcomes are dropped. A check the user started always ends in an alert.
    if (!result.userInitiated) {
        if (result.kind == Kind::Error)
            NSLog("update check: %s", result.error.c_str());
        if (result.kind != Kind::Offer)
            return;
    }
    auto alert = std::make_shared<NSAlert>();
    switch (result.kind) {
    case Kind::Offer: {
        // Prefers the version meant for display and falls back to the plain one. It is shown only
        // when the item has no title.
        const std::string version =
            result.item.displayVersionString.empty() ? result.item.versionString : result.item.displayVersionString;
        alert->setMessageText(Localized("A new version of Pontaro is available."));
        alert->setInformativeText(result.item.title.empty() ? version : result.item.title);
        alert->addButtonWithTitle(Localized("Open Download Page"));
        alert->addButtonWithTitle(Localized("Later"));
        // Only the page opens: nothing is downloaded or run here.
        if (alert->runModal() == NSAlertFirstButtonReturn && !result.item.infoURL.empty())
            NSWorkspace::sharedWorkspace().openURL(result.item.infoURL);
        // Returns here because the offer has its own two buttons and has already been run; the
        // shared ending would add OK and show the alert again.
        return;
    }
    case Kind::NoUpdate:
        alert->setMessageText(Localized("Pontaro is up to date."));
        break;
    case Kind::NotConfigured:
        alert->setMessageText(Localized("Update checks are not configured."));
        alert->setInformativeText(Localized("Set the update server address to check for updates."));
        break;
    case Kind::Error:
        alert->setAlertStyle(NSAlertStyle::Warning);
        alert->setMessageText(Localized("Update check failed."));
        alert->setInformativeText(result.error);
        break;
    }
    alert->addButtonWithTitle(Localized("OK"));
    alert->runModal();
}

std::string AppDelegate::loginItemName()
{
    return NSProcessInfo::processInfo().processName();
}

// The bundle here is a folder of resources, and an entry naming it would
// start nothing at login: the item starts the executable instead.
std::string AppDelegate::loginItemTarget()
{
    return NSProcessInfo::processInfo().executablePath();
}

// Removes the existing entry before adding a new one, whatever the setting. Launching twice with
// the setting on therefore does not pile up entries, and an executable that has moved gets its new
// path.
void AppDelegate::_updateLoginItem()
{
    const std::string name = loginItemName();
    const std::string target = loginItemTarget();
    const bool wanted = DefaultsControllerBool("LaunchAtLogin");
    const LSSharedFileListRef list = LSSharedFileListCreate(kLSSharedFileListSessionLoginItems);
    // Without a list nothing can be read or changed, so the login item stays as it is.
    if (!list)
        return;
    for (const LSSharedFileListItem& item : list->snapshot()) {
        // Entries are matched by name and not by target, so one that still points to an old path
        // is found too. The search ends at the first match.
        if (item.displayName != name)
            continue;
        if (!list->remove(item))
            NSLog("***LSSharedFileListItemRemove");
        break;
    }
    if (wanted)
        list->insertLast(name, target);
}
