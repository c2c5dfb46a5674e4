#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// Shows a mappable frame of any library, mapped at once or not at all, as a
// CPU frame that keeps the mapping while it lives.
class AbstractToMemoryAlias : public CAbstractFrameConversionNode {
public:
    AbstractToMemoryAlias(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
