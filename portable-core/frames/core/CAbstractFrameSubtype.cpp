/*
 * Turns a subtype into its log name by a bounds-checked table lookup.
 */
#include "portable-core/frames/core/CAbstractFrameSubtype.h"

const char* GetFrameSubtypeName(const CAbstractFrameSubtype& subtype)
{
    // The enum value is the index, so order matters: the filler at 22 keeps D3D11VideoDecoder at
    // 23 and Invalid at 24. A new subtype needs its name at its own position.
    static const char* const kNames[] = {
        "<AnySubtype>",      "Default",         "<Unknown>",        "D3D9VideoProcessor", "D3D9VideoDecoder",
        "D3D9Software",      "D3D9UnsharedTexture", "CudaD3D9Aliased", "CudaD3D11Aliased", "CudaHostMapAliased",
        "AMFD3D9Aliased",    "AMFD3D11Aliased", "CVOpenGLBuffer",   "CVOpenGLTexture",    "CVIOSurface",
        "KTAVD2D1",          "KTAVD3D11",       "KTAVCV",           "MetalIOSurface",     "MetalCoreVideo",
        "MetalShared",       "DXGIPseudoSubtype", "<Unknown>",      "D3D11VideoDecoder",  "Invalid"};
    const int32_t value = subtype;
    return value >= 0 && value < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[value] : "<Unknown>";
}
