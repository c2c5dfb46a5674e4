/*
 * Switches a unit's state on construction and puts the saved one back on destruction, or earlier
 * through RestoreState.
 */
#include "engine/units/KTAVUnitStateGuard.h"

#include "engine/units/KTAVUnit.h"

KTAVUnitStateGuard::KTAVUnitStateGuard(KTAVUnitState newState, const KTAVUnitPtr& unit, bool restore)
    : mUnit(unit),
      mRestore(restore)
{
    // Without a unit nothing is saved or set, and RestoreState answers ErrInvalidState.
    if (unit) {
        mSavedState = unit->GetUnitState();
        unit->SetUnitState(newState);
    }
}

KTAVUnitStateGuard::~KTAVUnitStateGuard()
{
    if (mRestore)
        RestoreState();
    mUnit.reset();
}

KTAVResult KTAVUnitStateGuard::RestoreState()
{
    KTAVUnitPtr unit = mUnit.lock();
    if (!unit)
        return KTAVResult::ErrInvalidState;
    return unit->SetUnitState(mSavedState);
}
