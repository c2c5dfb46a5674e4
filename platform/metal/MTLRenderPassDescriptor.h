#pragma once

#include "platform/metal/MTLTypes.h"

#include <memory>

class MTLTexture;

// The target of one colour attachment of a render pass and what happens to
// it at the start and the end of the pass.
struct MTLRenderPassColorAttachmentDescriptor {
    std::shared_ptr<MTLTexture> texture;
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    MTLStoreAction storeAction = MTLStoreActionDontCare;
    MTLClearColor clearColor{0.0, 0.0, 0.0, 1.0};
};

struct MTLRenderPassDescriptor {
    MTLRenderPassColorAttachmentDescriptor colorAttachments[8];
};
