#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/units/KTAVUnitState.h"

#include <memory>

// Puts a unit into a state for a scope and, when asked, puts the state it
// had before back when the scope ends. The unit is held weakly: a unit gone
// by then is left alone.
//
//   {
//       KTAVUnitStateGuard paused(KTAVUnitStatePaused, source, true);
//       ... rebuild the source's decoder ...
//   } // the source runs again if it ran before
class KTAVUnitStateGuard {
public:
    // Saves the unit's state and sets newState (the result is not looked at).
    KTAVUnitStateGuard(KTAVUnitState newState, const KTAVUnitPtr& unit, bool restore);
    // Restores when asked to.
    ~KTAVUnitStateGuard();
    KTAVUnitStateGuard(const KTAVUnitStateGuard&) = delete;
    KTAVUnitStateGuard& operator=(const KTAVUnitStateGuard&) = delete;

    // Sets the saved state again; ErrInvalidState when the unit is gone.
    KTAVResult RestoreState();

    KTAVUnitState GetSavedState() const { return mSavedState; }

private:
    std::weak_ptr<KTAVUnit> mUnit;
    bool mRestore;
    KTAVUnitState mSavedState = KTAVUnitStateUninitialized;
};
