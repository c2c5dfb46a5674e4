/*
 * Turns a frame type into its log name by table lookup.
 */
#include "portable-core/frames/core/CAbstractFrameType.h"

const char* GetFrameTypeName(const CAbstractFrameType& type)
{
    // Indexed by enum value: Cuda is 6, the seventh entry. Keep both in step.
    static const char* const kNames[] = {"<AnyType>", "Abstract", "MemoryBuffer", "Direct2D1", "Direct3D9", "Direct3D11",
                                         "Cuda",      "AMF",      "CoreVideo",    "Metal",     "KTAV",      "Invalid"};
    const int32_t value = type;
    return value >= 0 && value < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[value] : "<Unknown>";
}
