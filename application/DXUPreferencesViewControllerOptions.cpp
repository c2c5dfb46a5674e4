// The preferences' application options, version text, OBS Studio status and
// links.

#include "application/AppDelegate.h"
#include "application/DXUOBSDetection.h"
#include "application/DXUPreferencesViewController.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaultsController.h"

namespace {

// Accepts an option stored as a boolean, a number or text, and brings each to a bool. Anything
// else, a null value included, reads as false, so an option that was never set counts as off.
bool ReadOption(const char* key)
{
    const nlohmann::json value =
        NSUserDefaultsController::sharedUserDefaultsController()->values()->valueForKey(key);
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        // The listed words match in exactly this case; other text goes through atoi, which reads
        // leading digits. So "1" and "12abc" are true, while "0", "no" and "TRUE" are false.
        return text == "YES" || text == "yes" || text == "true" || (!text.empty() && std::atoi(text.c_str()) != 0);
    }
    return false;
}

// Returns the value as display text. A missing key, or a value that is neither text nor a number,
// gives an empty string, so the caller can join the parts without checking them.
std::string InfoText(const nlohmann::json& info, const char* key)
{
    const auto found = info.find(key);
    if (found == info.end())
        return std::string();
    if (found->is_string())
        return found->get<std::string>();
    // dump() writes a number as its JSON text, so a numeric 42 becomes "42".
    return found->is_number() ? found->dump() : std::string();
}

const char* const kLabelColor = "labelColor";
const char* const kSecondaryLabelColor = "secondaryLabelColor";

} // namespace

bool DXUPreferencesViewController::launchAtLogin() const
{
    return ReadOption("LaunchAtLogin");
}

void DXUPreferencesViewController::setLaunchAtLogin(bool value)
{
    setOption("LaunchAtLogin", value);
}

bool DXUPreferencesViewController::automaticallyRestartCapturing() const
{
    return ReadOption("RestartCapturingAtLaunch");
}

void DXUPreferencesViewController::setAutomaticallyRestartCapturing(bool value)
{
    setOption("RestartCapturingAtLaunch", value);
}

bool DXUPreferencesViewController::automaticallyStartOBS() const
{
    return ReadOption("StartOBSAfterCaptureStart");
}

void DXUPreferencesViewController::setAutomaticallyStartOBS(bool value)
{
    setOption("StartOBSAfterCaptureStart", value);
}

void DXUPreferencesViewController::setOption(const char* key, bool value)
{
    // Through the controller's values, so that "values.<key>" observers hear it.
    NSUserDefaultsController::sharedUserDefaultsController()->values()->setValueForKey(value, key);
}

std::string DXUPreferencesViewController::versionString() const
{
    const nlohmann::json info = NSBundle::mainBundle()->infoDictionary();
    // With a short version of "3.1" and a bundle version of 42 the text is "3.1 (42)". The
    // brackets stay even when the second part is empty.
    return InfoText(info, "CFBundleShortVersionString") + " (" + InfoText(info, "CFBundleVersion") + ")";
}

std::string DXUPreferencesViewController::obsAvailableImage() const
{
    return mObsAvailable ? "check-green" : "check-red";
}

std::string DXUPreferencesViewController::obsAvailableTextColor() const
{
    return mObsAvailable ? kLabelColor : kSecondaryLabelColor;
}

std::string DXUPreferencesViewController::obsAvailableVersion() const
{
    // The version is looked up only while the last detection found OBS; an absent or empty version
    // falls back to the bare name.
    if (!mObsAvailable)
        return "OBS";
    const std::optional<std::string> version = DXUOBSVersion();
    return version && !version->empty() ? "OBS " + *version : "OBS";
}

std::string DXUPreferencesViewController::obsPluginAvailableImage() const
{
    return mObsPluginAvailable ? "check-green" : "check-red";
}

std::string DXUPreferencesViewController::obsPluginAvailableTextColor() const
{
    return mObsPluginAvailable ? kLabelColor : kSecondaryLabelColor;
}

// Each flag is set between its own will/did pair, so observers of that key hear the change. The
// image, colour and version getters compute their results from these flags and store nothing
// themselves.
void DXUPreferencesViewController::_updateOBSDetection()
{
    willChangeValueForKey("obsAvailable");
    mObsAvailable = DXUIsOBSInstalled();
    didChangeValueForKey("obsAvailable");
    willChangeValueForKey("obsPluginAvailable");
    mObsPluginAvailable = AppDelegate::isOBSPluginInstalled();
    didChangeValueForKey("obsPluginAvailable");
}

void DXUPreferencesViewController::applicationDidBecomeActiveNotification(const NSNotification&)
{
    // Detecting again on each activation picks up an install or removal made while another
    // application was in front.
    _updateOBSDetection();
}

std::string DXUPreferencesViewController::HelpLinkURL(const std::string& path)
{
    // Trailing slashes are cut because the callers' paths begin with one: a base ending in "//"
    // loses both and is joined by a single slash. A base made only of slashes ends up empty, like
    // an unset one.
    std::string base = NSUserDefaults::standardUserDefaults()->stringForKey(kHelpBaseURLKey);
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base.empty() ? std::string() : base + path;
}

void DXUPreferencesViewController::downloadOBS(const id&)
{
    // The workspace opens web addresses only.
    const std::string url = HelpLinkURL("/l/pontaro_help_download_obs");
    // An empty result means there is no base address, and the click then does nothing.
    if (!url.empty())
        NSWorkspace::sharedWorkspace().openURL(url);
}

void DXUPreferencesViewController::downloadNDIPlugin(const id&)
{
    const std::string url = HelpLinkURL("/l/pontaro_help_download_obs_ndi_plugin");
    if (!url.empty())
        NSWorkspace::sharedWorkspace().openURL(url);
}

void DXUPreferencesViewController::launchOBS(const id&)
{
    // The path is looked up at the click instead of relying on mObsAvailable, which may date from
    // an earlier detection.
    const std::optional<std::string> path = DXUOBSApplicationPath();
    if (path && !path->empty())
        NSWorkspace::sharedWorkspace().launchApplication(*path);
}
