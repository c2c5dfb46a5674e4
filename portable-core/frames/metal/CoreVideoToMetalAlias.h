#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

// Shows an IOSurface-backed CoreVideo frame as Metal textures over the same
// surface (a Metal / MetalCoreVideo frame); nothing is copied. The new frame
// keeps an alias hold on the CoreVideo frame while it lives.
class CoreVideoToMetalAlias : public CAbstractFrameConversionNode {
public:
    CoreVideoToMetalAlias(const CAbstractFrameConversionNodeArgs& args,
                          const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};

// Offers CoreVideoToMetalAlias when both sides carry matching traits and
// can share one GPU.
class CoreVideoToMetalAliasFactory : public CAbstractFrameConversionNodeFactory {
public:
    using CAbstractFrameConversionNodeFactory::CAbstractFrameConversionNodeFactory;

    int32_t GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter* converter) const override;
    CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const override;
};
