#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

// Converts one Metal (or IOSurface-backed CoreVideo) frame into another of
// possibly another format, size and colour on the GPU: through the target
// renderer when the destination textures are render targets, else one
// compute kernel per destination plane. Success means committed.
class MetalToMetalShaderBlit : public CAbstractFrameConversionNode {
public:
    MetalToMetalShaderBlit(const CAbstractFrameConversionNodeArgs& args,
                           const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};

// Offers MetalToMetalShaderBlit when the two sides can share one GPU.
class MetalToMetalShaderBlitFactory : public CAbstractFrameConversionNodeFactory {
public:
    using CAbstractFrameConversionNodeFactory::CAbstractFrameConversionNodeFactory;

    int32_t GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter* converter) const override;
    CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const override;
};
