#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

// Shows a CoreVideo frame as a CPU frame over its own memory: the pixel
// buffer stays mapped, with the source's map mode, while the CPU frame lives.
class CoreVideoToMemoryAlias : public CAbstractFrameConversionNode {
public:
    CoreVideoToMemoryAlias(const CAbstractFrameConversionNodeArgs& args,
                           const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};

// Offers CoreVideoToMemoryAlias for conversions that change nothing and
// whose source kind maps for reading.
class CoreVideoToMemoryAliasFactory : public CAbstractFrameConversionNodeFactory {
public:
    using CAbstractFrameConversionNodeFactory::CAbstractFrameConversionNodeFactory;

    int32_t GetCost(const CAbstractFrameConversion& conversion, const CAbstractFrameConverter* converter) const override;
    CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const override;
};

// Asking for it links the CoreVideo registrations (the node factory and the
// mappable CoreVideo frames).
bool AreCoreVideoConversionNodesRegistered();
