/*
 * Holds the one process-wide set of start-up hooks; Reset empties each hook, which brings back the
 * real steps.
 */
#include "application/DXUApplicationSeams.h"

DXUApplicationSeams& DXUApplicationSeams::Shared()
{
    static DXUApplicationSeams sSeams;
    return sSeams;
}

void DXUApplicationSeams::Reset()
{
    setUpUpdater = nullptr;
    updateLoginItem = nullptr;
    checkForUpdates = nullptr;
    runUsagePing = nullptr;
    makePreferencesViewController = nullptr;
}
