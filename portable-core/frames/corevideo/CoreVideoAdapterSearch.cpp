/*
 * Finds a CoreVideo adapter by walking the statics' adapter-ID set by index until enough matches
 * have been passed or the set answers null.
 */
#include "portable-core/frames/corevideo/CoreVideoAdapterSearch.h"

#include "portable-core/objects/CrossModuleDynCast.h"

bool UCVFindAdapterID(const UAbstractStaticsPtr& statics, CCoreVideoAdapterIDPtr& out, int skip,
                      CAbstractGPUManufacturer manufacturer)
{
    if (!statics)
        return false;
    // The walk keeps the set it started with, should the statics replace it.
    const CCountedPtr<CAbstractAdapterIDSet> set = statics->GetAdapterIDSet();
    if (!set)
        return false;
    for (int i = 0;; ++i) {
        const CCountedPtr<CAbstractAdapterID> adapter = set->GetAdapterID(i);
        if (!adapter)
            return false;
        const CCoreVideoAdapterIDPtr coreVideo = adapter.DynamicCast<CCoreVideoAdapterID>();
        if (!coreVideo)
            continue;
        if (manufacturer != kGPUManufacturerUnknown && coreVideo->GetManufacturer() != manufacturer)
            continue;
        // Only adapters that passed both filters get here, so skip counts matches: with 1, the
        // first match is passed over and the second returned.
        if (skip-- > 0)
            continue;
        out = coreVideo;
        return true;
    }
}
