#include "application/DXUApplicationSeams.h"

#include "application/DXUStatusItemController.h"
#include "platform/foundation/NSLog.h"

DXUApplicationSeams& DXUApplicationSeams::Shared()
{
    static DXUApplicationSeams sSeams;
    return sSeams;
}

void DXUApplicationSeams::Reset()
{
    setUpUpdater = [] {};
    updateLoginItem = [] {};
    checkForUpdates = [](const id&) {};
    runUsagePing = [] {};
    makePreferencesViewController = [] { return NSViewControllerPtr(); };
    startCapture = [](DXUStatusItemController& controller) {
        if (!controller.active())
            NSLog("capture started");
        controller.setActive(true);
        return true;
    };
    stopCapture = [](DXUStatusItemController& controller) {
        if (controller.active())
            NSLog("capture stopped");
        controller.setActive(false);
    };
    setNoDeviceSourceActive = [](DXUStatusItemController& controller, bool active) {
        controller.setNoDeviceSourceActive(active);
    };
    updateWatchDog = [](DXUStatusItemController&) {};
    updateNDISinkPlaceholderImage = [](DXUStatusItemController&) {};
}
