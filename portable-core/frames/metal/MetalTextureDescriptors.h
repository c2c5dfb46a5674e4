#pragma once

#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/frames/metal/TAOEncap.h"
#include "portable-core/objects/TBarebonesLazyArray.h"

// One 2D texture descriptor per plane of the frame description's pixel format (normalised
// formats, no sRGB, no mipmaps), appended to out: each plane as large as its
// allocation (the forced size, the plane's own, else the derived one with
// two spare rows), halved (rounding up) where the plane is subsampled: at
// full size the view of a subsampled IOSurface plane would reach past that
// plane, and no surface-backed frame of a subsampled format could be made.
// Usage ShaderRead | RenderTarget, with
// PixelFormatView for the packed 4:2:2 formats. Answers the count (0 for a
// format without textures) or a negative code when out cannot grow.
int32_t MakeMetalTextureDescriptors(const CAbstractFrameSpec& spec,
                                    TBarebonesLazyArray<MTLTextureDescriptorEncap>& out);
