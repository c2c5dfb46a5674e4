#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

// Copies the visible picture of one Metal frame into another of the same
// pixel format, plane by plane on the blit engine, at the destination
// rectangle the options resolve to. Success means committed: the copies run
// later, and a completion handler keeps both frames until they have.
class MetalToMetalBlit : public CAbstractFrameConversionNode {
public:
    MetalToMetalBlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};

// Offers MetalToMetalBlit for equal formats on one GPU whose geometry can be
// met.
class MetalToMetalBlitFactory : public CAbstractFrameConversionNodeFactory {
public:
    using CAbstractFrameConversionNodeFactory::CAbstractFrameConversionNodeFactory;

    int32_t GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter* converter) const override;
    CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const override;
};
