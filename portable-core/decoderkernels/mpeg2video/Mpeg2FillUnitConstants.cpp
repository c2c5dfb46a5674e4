/*
 * Fills a record with nine fixed constants, the eighth checked at compile time against one scratch
 * plane's 576 bytes.
 */
#include "portable-core/decoderkernels/mpeg2video/QV_MPEG2.h"

void Mpeg2FillUnitConstants(Mpeg2UnitConstants* constants)
{
    static constexpr int32_t kValues[9] = {8, 4, 4, 144, 216, 48, 2280, 576, 864};
    static_assert(kValues[7] == sizeof(Mpeg2SliceWork::macroblockScratch[0]));
    for (int i = 0; i < 9; ++i)
        constants->values[i] = kValues[i];
}
