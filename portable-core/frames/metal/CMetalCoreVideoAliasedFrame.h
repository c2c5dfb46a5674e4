#pragma once

#include "portable-core/frames/metal/CMetalCoreVideoAliasingPars.h"
#include "portable-core/frames/metal/CMetalFrame.h"

class CMetalCoreVideoAliasingDevice;

// A Metal frame whose textures view the planes of a CoreVideo pixel-buffer
// frame, its aliasing parent, through CoreVideo's Metal texture cache. It
// keeps the CoreVideo textures that own its Metal textures and an alias
// hold on the CoreVideo frame for as long as it lives.
class CMetalCoreVideoAliasedFrame : public CMetalFrame {
public:
    CMetalCoreVideoAliasedFrame(const CCountedPtr<CMetalCoreVideoAliasingDevice>& device,
                                const CAbstractFrameLockedPtr& aliasingParent, const CMetalCoreVideoAliasingPars& pars);
    CMetalCoreVideoAliasedFrame(CMetalCoreVideoAliasingDevice* device, const CAbstractFrameLockedPtr& aliasingParent,
                                const CMetalCoreVideoAliasingPars& pars);
    // A pooled frame that returns to the store.
    CMetalCoreVideoAliasedFrame(const CAbstractFrameLockedPtr& aliasingParent, const CMetalCoreVideoAliasingPars& pars,
                                const CAbstractFrameStorePtr& store);
    ~CMetalCoreVideoAliasedFrame() override;

    // Element i owns the Metal texture of plane i.
    TBarebonesLazyArray<CVMetalTextureEncap> coreVideoTextures;

private:
    void CopyCoreVideoTextures(const CMetalCoreVideoAliasingPars& pars);
};

using CMetalCoreVideoAliasedFramePtr = CCountedPtr<CMetalCoreVideoAliasedFrame>;
