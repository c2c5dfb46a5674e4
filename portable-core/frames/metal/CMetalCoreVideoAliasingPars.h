#pragma once

#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/frames/metal/TAOEncap.h"
#include "portable-core/objects/TBarebonesLazyArray.h"

// What the aliasing device hands an aliased frame: its spec (Metal,
// MetalCoreVideo), and per plane the Metal texture and the CoreVideo texture
// that owns it.
struct CMetalCoreVideoAliasingPars {
    CAbstractFrameSpec spec;
    TBarebonesLazyArray<MTLTextureEncap> textures;
    TBarebonesLazyArray<CVMetalTextureEncap> coreVideoTextures;
};
