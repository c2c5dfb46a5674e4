#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"

// Copies a CUDA frame into another of the same format and size: one linear
// copy per plane when the row lengths agree, else one per row.
class CudaToCudaBlit : public CAbstractFrameConversionNode {
public:
    CudaToCudaBlit(const CAbstractFrameConversionNodeArgs& args, const CAbstractFrameConversionNodeFactory* factory);

    AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                     CAbstractFramePtr& destination, unsigned flags) const override;
};
