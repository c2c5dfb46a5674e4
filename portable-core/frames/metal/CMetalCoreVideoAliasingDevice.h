#pragma once

#include "platform/corevideo/CVMetalTextureCache.h"
#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/corevideo/CCoreVideoFrameDevice.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingPars.h"
#include "portable-core/frames/metal/CMetalFrame.h"
#include "portable-core/frames/metal/CMetalFrameDevice.h"

// The Metal frame device that can also present a CoreVideo pixel-buffer
// frame as a Metal frame sharing its memory (subtype MetalCoreVideo): it
// owns CoreVideo's Metal texture cache for its device and the CoreVideo
// frame device whose pixel buffers it aliases.
class CMetalCoreVideoAliasingDevice : public CMetalFrameDevice {
public:
    // Without an adapter, the CoreVideo device's one. Throws 0x80004003
    // without adapter or CoreVideo device, the CoreVideo code when the
    // texture cache cannot be made, and what the Metal device throws.
    CMetalCoreVideoAliasingDevice(const CMetalLibraryPtr& library, const CCountedPtr<CCoreVideoFrameDevice>& coreVideo,
                                  const CCoreVideoAdapterIDPtr& adapter);
    ~CMetalCoreVideoAliasingDevice() override;

    // MetalCoreVideo frame descriptions get a new CoreVideo frame aliased as Metal; the
    // rest as the Metal frame device makes them.
    CAbstractFramePtr MakeFrame(const CAbstractFrameSpec& spec) override;
    // The Metal frame device's rule, with subtype MetalCoreVideo accepted.
    bool IsSpecCompatible(const CAbstractFrameSpec& spec) override;
    CAbstractFramePtr MakeFrameForStore(const CAbstractFrameStorePtr& store) override;
    // An aliased frame over the locked CoreVideo frame with the textures of
    // pars; one that returns to store when a store is given. out is null
    // when construction failed.
    virtual void ConstructAliasedFrame(CMetalFramePtr& out, const CAbstractFrameLockedPtr& locked,
                                       const CMetalCoreVideoAliasingPars& pars, const CAbstractFrameStorePtr& store);

    // The CoreVideo frame that locked holds (an alias hold) presented as a
    // Metal frame of subtype MetalCoreVideo; every failure is a code:
    // 0x80004003 for a frame that is not a CoreVideo frame, 0x80004005 for no
    // device, a store of another frame description or a format without textures, and the
    // texture cache's code.
    static AFResult MakeAliasedFrame(CMetalFramePtr& out, const CCountedPtr<CMetalCoreVideoAliasingDevice>& device,
                                     const CAbstractFrameLockedPtr& locked, const CAbstractFrameStorePtr& store);
    // A new CoreVideo frame of the frame description, aliased; null (with an error line)
    // on failure.
    static CAbstractFramePtr DoMakeFrame(const CCountedPtr<CMetalCoreVideoAliasingDevice>& device,
                                         const CAbstractFrameSpec& spec, const CAbstractFrameStorePtr& store);

    // The frame of a conversion as a Metal frame: a Metal frame (aliased ones
    // included) itself; a CoreVideo frame aliased on this device under an
    // alias lock in the direction asked for (with the conversion's time-out);
    // anything else 0x80004003 with out null.
    virtual AFResult GetMetalFrame(CMetalFramePtr& out, bool forWriting, const CAbstractFramePtr& frame,
                                   const CAbstractFrameConversion& conversion);

    CVMetalTextureCacheRef textureCache = nullptr;
    CCountedPtr<CCoreVideoFrameDevice> coreVideoDevice;
};

using CMetalCoreVideoAliasingDevicePtr = CCountedPtr<CMetalCoreVideoAliasingDevice>;

// Whether the two sides of a conversion can share a GPU: a side counts when
// its adapter is a CoreVideo adapter of one GPU (not the CPU, not the
// multiplex adapter). Both count: the same GPU; one counts: true; none:
// false.
bool HaveCompatibleCoreVideoAdapters(const CAbstractFrameConversion& conversion);
