/*
 * Hands the caller nine fixed layout values, 36 bytes; the build fails if the eighth, 576, stops
 * matching the size of QVMpeg1BlockBuffer::stagingY.
 */
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"

#include <cstring>

const char* const kQVMpeg1BuildTag = "Tag_3: Unit = QV_MPEG1, Mode = Release, Platform = Linux x86-64, SSE2 SSSE3 SSE4.1";

void VU_QVMpeg1_GetLayoutSignature(int32_t* values)
{
    static constexpr int32_t kValues[9] = {8, 4, 4, 144, 216, 48, 2280, 576, 864};
    static_assert(kValues[7] == sizeof(QVMpeg1BlockBuffer::stagingY));
    // No alignment is asked of the caller's array.
    std::memcpy(values, kValues, sizeof(kValues));
}
