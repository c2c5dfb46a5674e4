/*
 * Last-chance clean-up for unit destructors: the unit state decides only the report, the
 * initialised flag alone whether `deinit` runs.
 */
#include "engine/units/KTAVDeinitAtDestruction.h"

#include "engine/units/KTAVUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"

void KTAVDeinitAtDestruction(const KTAVUnit& unit, const std::function<void()>& deinit)
{
    if (unit.GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    if (unit.IsInitialized()) {
        // An exception leaving a destructor would normally end the program.
        try {
            deinit();
        } catch (...) {
        }
    }
}
