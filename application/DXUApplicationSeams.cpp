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
    startCapture = nullptr;
    stopCapture = nullptr;
    setNoDeviceSourceActive = nullptr;
    updateWatchDog = nullptr;
    updateNDISinkPlaceholderImage = nullptr;
}
