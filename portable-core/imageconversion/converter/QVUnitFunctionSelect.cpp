/*
 * Picks one of four kernel candidates, indexed by level, falling back to other levels where an
 * entry is null. The three unit routines differ only in the preferred level they look up and pass
 * to the shared rule.
 */
#include "portable-core/imageconversion/converter/QVUnitFunctionSelect.h"

#include <algorithm>

#include "portable-core/imageconversion/kernels/QVUnitTag.h"

ConverterFunction SelectUnitFunction(const ConverterFunction candidates[4], int level, int preferredLevel)
{
    int start = 0;
    if (level >= 0) {
        // A level of 0 or more overrides the preferred one; 7 is cut to 3, the last index.
        start = std::min(level, 3);
    } else if (preferredLevel >= 0) {
        start = std::min(preferredLevel, 3);
    } else {
        for (int i = 0; i < 4; ++i)
            if (candidates[i])
                return candidates[i];
        return nullptr;
    }
    for (int i = start; i >= 0; --i)
        if (candidates[i])
            return candidates[i];
    // With start 1 and candidates only at 2 and 3, levels 1 and 0 fail first, then 2 wins.
    for (int i = start + 1; i < 4; ++i)
        if (candidates[i])
            return candidates[i];
    return nullptr;
}

ConverterFunction SelectBaseUnitFunction(const ConverterFunction candidates[4], int level)
{
    return SelectUnitFunction(candidates, level, GetUnitPreferredLevel(QVCONVERTER_BASE));
}

ConverterFunction SelectResampleUnitFunction(const ConverterFunction candidates[4], int level)
{
    return SelectUnitFunction(candidates, level, GetUnitPreferredLevel(QVCONVERTER_RESAMPLE));
}

ConverterFunction SelectRotateUnitFunction(const ConverterFunction candidates[4], int level)
{
    return SelectUnitFunction(candidates, level, GetUnitPreferredLevel(QVCONVERTER_ROTATE));
}
