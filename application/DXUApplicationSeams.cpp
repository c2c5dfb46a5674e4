#include "application/DXUApplicationSeams.h"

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
}
