#pragma once

// Test control of the process information: arguments, executable path, the
// os-release and DMI files and the machine name it answers from.

#include "platform/foundation/NSProcessInfo.h"

inline void NSProcessInfoTestingOverride(NSProcessInfo::Overrides overrides)
{
    NSProcessInfo::processInfo().setOverrides(std::move(overrides));
}

inline void NSProcessInfoTestingReset()
{
    NSProcessInfo::processInfo().setOverrides({});
}
