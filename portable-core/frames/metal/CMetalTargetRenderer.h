#pragma once

#include <cstdint>
#include <memory>

#include "portable-core/frames/core/CAbstractFrameDeviceModule.h"
#include "portable-core/frames/metal/TAOEncap.h"

class CMetalFrame;
class CMetalFrameDevice;
class MTLBuffer;
struct CImageConversionOptions;
struct CImageTraits;

// The render path of the shader conversions on one device: a device module
// ("@RV") that keeps the quad's vertex buffer for the target size it was
// last built for. Its holder uses it alone (the device hands each renderer
// to one holder at a time).
class CMetalTargetRenderer : public CAbstractFrameDeviceModule {
public:
    CMetalTargetRenderer(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars);
    ~CMetalTargetRenderer() override;

    // The quad for a target of this size: kept when the size is the one it
    // was built for. Throws 0x80004003 without a Metal frame device.
    void UpdateVertexBuffer(int32_t targetWidth, int32_t targetHeight);

    // Converts source into destination with one quad render pass per plane
    // of destTraits' format, committed with a completion handler that keeps
    // both frames. Without a pass descriptor each pass draws into the
    // destination's plane texture (0x80004003 without a destination); with
    // one, every pass draws into its colour attachment, and a non-zero
    // colour pixel format is that attachment's format. A drawable is
    // presented once the work is done. 0x80004005 for a missing device,
    // source, queue, plane format or pipeline and for a geometry that
    // cannot be met.
    int32_t RenderLow(const TAOEncap<std::shared_ptr<struct MTLRenderPassDescriptor>>& pass,
                      const TAOEncap<std::shared_ptr<class MTLDrawable>>& drawable, unsigned colourPixelFormat,
                      const CImageTraits& destTraits, const CCountedPtr<CMetalFrame>& source,
                      const CCountedPtr<CMetalFrame>& destination, const CImageConversionOptions& options);

    // Draws the source, converted, into the pass's colour attachment (a
    // drawable's texture of that pixel format and size) and presents the
    // drawable. The target is a one-plane picture of that size in the
    // texture's format (BGRA when the format stands for none), default
    // colour, no deinterlacing, square pixels. 0x80004005 without pass,
    // drawable or source, for pixel format 0 and for a size that is not
    // positive.
    int32_t RenderToDrawable(const TAOEncap<std::shared_ptr<struct MTLRenderPassDescriptor>>& pass,
                             const TAOEncap<std::shared_ptr<class MTLDrawable>>& drawable, unsigned colourPixelFormat,
                             const CCountedPtr<CMetalFrame>& source, double width, double height);

    // Null until first use.
    TAOEncap<std::shared_ptr<MTLBuffer>> vertexBuffer;
    double width = 0;
    double height = 0;
};

using CMetalTargetRendererPtr = CCountedPtr<CMetalTargetRenderer>;
