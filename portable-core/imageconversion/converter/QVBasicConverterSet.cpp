/*
 * Decides which entry points of a kernel set may run on this processor and picks one of them.
 * PickBestFunction blanks the unusable levels, lets the selector of the set's unit choose among
 * the rest, and logs a choice the first time it is seen. The log memory is one table for the whole
 * process, read and written under a spin lock.
 */
#include "portable-core/imageconversion/converter/QVBasicConverterSet.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/converter/QVConverterFlags.h"
#include "portable-core/imageconversion/converter/QVUnitFunctionSelect.h"
#include "portable-core/imageconversion/converter/testing/QVConverterTesting.h"
#include "portable-core/imageconversion/kernels/QVUnitTag.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/threads/CSpinLockGuard.h"

namespace {

constexpr const char* kPickOrigin =
    "ConverterFunction QVBasicConverterSet::PickBestFunction(const CRelayLoggerPtr &, int, int) const";

// The kernels already logged, for the whole process.
struct RecentFunction {
    ConverterFunction function;
    int functionFlags;
    int requestedFlags;
};
constexpr int kRecentCapacity = 128;
RecentFunction recentFunctions[kRecentCapacity] = {};
int recentFunctionCount = 0;
int sRecentLock = 0;

// True when the record is new (and now kept); false when it was kept before
// or the table is full.
bool RecordFirstUse(ConverterFunction function, int functionFlags, int requestedFlags)
{
    // Lookup and insertion share one lock, so two threads that pick the same kernel at once cannot
    // both report it as new.
    CSpinLockGuard guard(&sRecentLock, true);
    // Once 128 records are kept, further kernels are still picked but no longer logged.
    if (recentFunctionCount >= kRecentCapacity)
        return false;
    for (int i = 0; i < recentFunctionCount; ++i) {
        const RecentFunction& record = recentFunctions[i];
        if (record.function == function && record.functionFlags == functionFlags &&
            record.requestedFlags == requestedFlags)
            return false;
    }
    recentFunctions[recentFunctionCount++] = {function, functionFlags, requestedFlags};
    return true;
}

bool TagEnabled(int32_t dispatchKind, int level)
{
    const QVUnitTag* tag = GetUnitTag(dispatchKind, level);
    return tag && tag->IsEnabled();
}

bool HasFeatureBit(int32_t bit)
{
    // The range test keeps the shift defined: a value outside 0 to 31 counts as a missing feature.
    return bit >= 0 && bit < 32 && (NoxCpuInfo.featureFlags & (1u << bit)) != 0;
}

ConverterFunction SelectForUnit(int32_t dispatchKind, const ConverterFunction candidates[4])
{
    switch (dispatchKind) {
    case QVCONVERTER_RESAMPLE:
        return SelectResampleUnitFunction(candidates, -1);
    case QVCONVERTER_ROTATE:
        return SelectRotateUnitFunction(candidates, -1);
    default:
        return SelectBaseUnitFunction(candidates, -1);
    }
}

}  // namespace

bool QVBasicConverterSet::IsLevelUsable(int level) const
{
    if (level < 0 || level > 3 || !mFunctions[level])
        return false;
    // Most requirements are bit numbers: 5 asks for bit 5 of the feature word. The named values
    // need their own cases, or 12 would be tested as bit 12 and 100 would fail as out of range.
    switch (mRequirement) {
    case kQVRequiresNothing:
        return true;
    case kQVRequiresArm:
        return false;
    case kQVRequiresUnitTag:
        return TagEnabled(mDispatchKind, level);
    case 1:
    case 2:
        return HasFeatureBit(mRequirement) && TagEnabled(mDispatchKind, level);
    default:
        return HasFeatureBit(mRequirement);
    }
}

bool QVBasicConverterSet::IsUsable() const
{
    for (int level = 0; level < 4; ++level)
        if (IsLevelUsable(level))
            return true;
    return false;
}

ConverterFunction QVBasicConverterSet::PickBestFunction(const CRelayLoggerPtr& logger, int functionFlags,
                                                        int requestedFlags) const
{
    ConverterFunction candidates[4];
    // Unusable levels become null before the selector sees them; handing it mFunctions directly
    // would offer it kernels this processor cannot run.
    for (int level = 0; level < 4; ++level)
        candidates[level] = IsLevelUsable(level) ? mFunctions[level] : nullptr;
    const ConverterFunction choice = SelectForUnit(mDispatchKind, candidates);
    // Negative function flags switch the logging off, as does a null logger or a set without a
    // name. The choice is the same either way.
    if (!logger || functionFlags < 0 || !choice || !mName)
        return choice;
    if (!RecordFirstUse(choice, functionFlags, requestedFlags))
        return choice;

    int level = 0;
    // Recovers the level from the pointer for the log line. If two levels share a pointer, the
    // lower one is reported.
    while (level < 3 && candidates[level] != choice)
        ++level;
    const bool differ = functionFlags != requestedFlags;
    RelayLoggerPrintf(logger, kPickOrigin, 3, "QVConverter using function %s_%d%s for the first time%s%s.", mName,
                      level, GetConverterFlagsName(functionFlags), differ ? " to fulfill request for " : "",
                      differ ? GetConverterFlagsName(requestedFlags) : "");
    // Tests only for missing bits: a request of 3 met by flags of 1 leaves 2 and is logged, while
    // a request of 1 met by 3 is not.
    if ((requestedFlags & ~functionFlags) != 0)
        RelayLoggerPrintf(logger, kPickOrigin, 4,
                          "QVConverter function %s_%d%s does not support all of the requested flags %s.", mName, level,
                          GetConverterFlagsName(functionFlags), GetConverterFlagsName(requestedFlags));
    return choice;
}

void QVResetFirstUseLogForTesting()
{
    // Takes the same lock as RecordFirstUse, so no record is added halfway through the clearing.
    // Afterwards each kernel counts as new again.
    CSpinLockGuard guard(&sRecentLock, true);
    for (RecentFunction& record : recentFunctions)
        record = {};
    recentFunctionCount = 0;
}
