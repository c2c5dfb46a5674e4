#pragma once

#include "platform/iosurface/IOSurface.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/metal/CMetalFrameDevice.h"
#include "portable-core/frames/metal/TAOEncap.h"
#include "portable-core/objects/TBarebonesLazyArray.h"

// A frame of type Metal whose picture lives in one texture per plane, in
// plane order: textures of its own (subtype Default) or views of one
// IOSurface's planes (MetalIOSurface). It cannot be mapped into CPU memory.
// The frame owns one reference to each texture; a pooled frame keeps its
// textures while it waits in its store.
class CMetalFrame : public CAbstractFrame {
public:
    // Textures made for the frame description (views of surface's planes when one is
    // given). Throws 0x8000FFFF when they cannot be made.
    CMetalFrame(const CMetalFrameDevicePtr& device, const CAbstractFrameSpec& spec, const IOSurfaceRef& surface,
                const CAbstractFrameLockedPtr& aliasingParent = CAbstractFrameLockedPtr());
    // A pooled frame of the store's spec; throws 0x80004003 when the store's
    // device is not a Metal frame device.
    explicit CMetalFrame(const CAbstractFrameStorePtr& store);
    // Wraps textures made elsewhere (each retained again).
    CMetalFrame(const CMetalFrameDevicePtr& device, const CAbstractFrameSpec& spec,
                const TBarebonesLazyArray<MTLTextureEncap>& textures, const CAbstractFrameLockedPtr& aliasingParent);
    CMetalFrame(const CAbstractFrameStorePtr& store, const TBarebonesLazyArray<MTLTextureEncap>& textures,
                const CAbstractFrameLockedPtr& aliasingParent);
    ~CMetalFrame() override;

    // Fills the empty out with the textures of the frame description (Default: the
    // device's own; MetalIOSurface: views of the given surface's planes).
    // Any other case logs at level 5 and throws 0x8000FFFF, out left empty.
    static void MakeTextures(const CMetalFrameDevicePtr& device, const CAbstractFrameSpec& spec,
                             const IOSurfaceRef& surface, TBarebonesLazyArray<MTLTextureEncap>& out);

    // "[MetalFrame:<frame> Textures:<array> Spec:<spec>]".
    void Print(CLogText& text) override;
    // 0x8BF5000C: a Metal frame cannot be mapped.
    AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode) override;
    AFResult DoUnmap() override;
    // The surface of the first texture; null without textures or surface.
    IOSurfaceRef GetIOSurface() const;

    // Element i is the texture of plane i.
    TBarebonesLazyArray<MTLTextureEncap> textures;

private:
    void CopyTextures(const TBarebonesLazyArray<MTLTextureEncap>& source);
};

using CMetalFramePtr = CCountedPtr<CMetalFrame>;
