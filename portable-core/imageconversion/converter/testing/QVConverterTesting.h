#pragma once

#include "portable-core/imageconversion/kernels/testing/QVUnitTagTesting.h"

// Test controls of the converter. Not for use while other threads convert.

// Forgets which kernels were logged as used for the first time, so that the
// next use of each logs again.
void QVResetFirstUseLogForTesting();

// Turns a kernel unit's level-3 tag off for its lifetime: the function sets
// that need the tag (every vector kernel) are then unusable and the search
// falls through to the scalar entries.
class CQVUnitTagDisabler {
public:
    explicit CQVUnitTagDisabler(int32_t dispatchKind)
        : mDispatchKind(dispatchKind), mWasEnabled(QVSetUnitTagEnabledForTesting(dispatchKind, 3, false))
    {
    }
    ~CQVUnitTagDisabler() { QVSetUnitTagEnabledForTesting(mDispatchKind, 3, mWasEnabled); }
    CQVUnitTagDisabler(const CQVUnitTagDisabler&) = delete;
    CQVUnitTagDisabler& operator=(const CQVUnitTagDisabler&) = delete;

private:
    int32_t mDispatchKind;
    bool mWasEnabled;
};
