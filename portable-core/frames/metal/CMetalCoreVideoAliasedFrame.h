#pragma once

#include "portable-core/frames/core/CAbstractFrameMappedLock.h"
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

    // Maps the CoreVideo parent (one map hold on it, without waiting) and
    // hands out its planes: 0x8BFB0001 while the parent is mapped elsewhere,
    // or the parent's own map code; nothing changes on failure.
    AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode) override;
    // Drops the map hold on the parent (which unmaps it when it was the
    // last); 0 also when the frame was not mapped.
    AFResult DoUnmap() override;

    // Element i owns the Metal texture of plane i.
    TBarebonesLazyArray<CVMetalTextureEncap> coreVideoTextures;

private:
    // While mapped: the parent with an alias and a map hold.
    CAbstractFrameMappedLock mParentMapLock;

    void CopyCoreVideoTextures(const CMetalCoreVideoAliasingPars& pars);
};

using CMetalCoreVideoAliasedFramePtr = CCountedPtr<CMetalCoreVideoAliasedFrame>;
