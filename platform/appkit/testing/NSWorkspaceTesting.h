#pragma once

// Test controls of the shared workspace: a process table of the test's own
// (folders "<pid>/comm"), a recorder in place of starting programs, and a
// reset to the built-in application table.

#include "platform/appkit/NSWorkspace.h"

#include <string>
#include <vector>

inline void NSWorkspaceTestingReset()
{
    NSWorkspace::sharedWorkspace().ResetForTesting();
}

inline void NSWorkspaceTestingUseProcessTable(const std::string& root)
{
    NSWorkspace::sharedWorkspace().setProcessTableRoot(root);
}

// Records each program start in spawned instead of running it.
inline void NSWorkspaceTestingRecordSpawns(std::vector<std::vector<std::string>>* spawned)
{
    NSWorkspace::sharedWorkspace().setSpawner([spawned](const std::vector<std::string>& arguments) {
        spawned->push_back(arguments);
        return true;
    });
}
