#pragma once

#include <cstdint>

// Turns a kernel unit's tag for a level on or off, so that tests reach the
// function sets that need no tag (the scalar entries) and the branches where
// a tag is off. Answers the previous state (false for a level without tag).
// Not for use while other threads convert.
bool QVSetUnitTagEnabledForTesting(int32_t dispatchKind, int level, bool enabled);
