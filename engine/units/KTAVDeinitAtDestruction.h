#pragma once

#include <functional>

class KTAVUnit;

// For a concrete unit's destructor, where a virtual call no longer reaches
// the class's own Deinit: reports a unit not uninitialised by now and, while
// it is still initialised, runs `deinit` (that class's Deinit); nothing it
// throws escapes the destructor.
void KTAVDeinitAtDestruction(const KTAVUnit& unit, const std::function<void()>& deinit);
