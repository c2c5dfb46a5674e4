#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// Shows a mappable frame of another library as a CUDA frame without copying:
// a host-mapped CUDA frame over the source's mapped memory.
class AbstractToCudaAlias : public CAbstractFrameConversionNode {
public:
    AbstractToCudaAlias(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    // With Assign and a given CUDA frame the host-mapped frame is made and
    // given up again: the destination is left as it was.
    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
