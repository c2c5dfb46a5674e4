#pragma once

// Test control of the user defaults: after a test points XDG_CONFIG_HOME
// elsewhere, the standard defaults and the shared controller start again
// from the file found there.

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/NSUserDefaultsController.h"

inline void NSUserDefaultsTestingReset()
{
    NSUserDefaultsController::ResetSharedForTesting();
    NSUserDefaults::ResetStandardForTesting();
}
