/*
 * Adds a maximum resolution and a maximum frame rate to a push-logging sink. Both are published as
 * read-write properties on top of the KTAVSink map, and their accessors share one mutex, so they
 * can be set and read from different threads.
 */
#include "tests/support/KTAVTestNDISink.h"

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"

KTAVTestNDISink::KTAVTestNDISink(const KTAVSinkCreationDescriptor& descriptor)
    : KTAVPushLogSink("KTAVSinkNDI", true, true, GetPropertyList(), descriptor)
{
}

const KVCMap* KTAVTestNDISink::GetPropertyList()
{
    // Built on the first call and shared by later ones. The constructor passes this map to the
    // base, which works before the members exist because the function is static.
    static const KVCMap* map = KVCMapBuilder<KTAVTestNDISink>(KTAVSink::GetPropertyList())
                                   .Size(kKTAVPropCorvaneMaximumResolution, KVCPropertyAccessReadWrite,
                                         &KTAVTestNDISink::SetMaximumResolution,
                                         &KTAVTestNDISink::GetMaximumResolution)
                                   .Double(kKTAVPropCorvaneMaximumFrameRate, KVCPropertyAccessReadWrite,
                                           &KTAVTestNDISink::SetMaximumFrameRate,
                                           &KTAVTestNDISink::GetMaximumFrameRate)
                                   .Build();
    return map;
}

void KTAVTestNDISink::SetMaximumResolution(const KTCSizeInteger& size)
{
    // Width and height change together under the lock, so a reader cannot get the width of one
    // size with the height of another.
    std::lock_guard<std::mutex> lock(mLimitsMutex);
    mMaximumResolution = size;
}

KTCSizeInteger KTAVTestNDISink::GetMaximumResolution() const
{
    std::lock_guard<std::mutex> lock(mLimitsMutex);
    return mMaximumResolution;
}

void KTAVTestNDISink::SetMaximumFrameRate(double rate)
{
    std::lock_guard<std::mutex> lock(mLimitsMutex);
    mMaximumFrameRate = rate;
}

double KTAVTestNDISink::GetMaximumFrameRate() const
{
    // Each getter locks for its own value, so reading the resolution and then the rate takes two
    // separate snapshots.
    std::lock_guard<std::mutex> lock(mLimitsMutex);
    return mMaximumFrameRate;
}
