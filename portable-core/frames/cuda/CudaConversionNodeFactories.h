#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionNodeFactory.h"

// The factories of the CUDA conversion nodes. Each answers the registered
// cost whenever its key matches; the key alone decides.
template <class Node>
class TCudaNodeFactory : public CAbstractFrameConversionNodeFactory {
public:
    using CAbstractFrameConversionNodeFactory::CAbstractFrameConversionNodeFactory;

    // Null when the node cannot be made.
    CCountedPtr<CAbstractFrameConversionNode> MakeNode(const CAbstractFrameConversionNodeArgs& args) const override
    {
        return MakeNodeOf<Node>(args);
    }
};

class MemoryToCudaBlit;
class CudaToMemoryBlit;
class CudaToCudaBlit;
class CudaBGRAToCudaNV12PlainBlit;
class CudaNV12ToCudaBGRABlit;
class CudaRGB32ToCudaSemiPlanarTexBlit;
class CudaRGB32ToCudaRGB32Blit;

using MemoryToCudaBlitFactory = TCudaNodeFactory<MemoryToCudaBlit>;
using CudaToMemoryBlitFactory = TCudaNodeFactory<CudaToMemoryBlit>;
using CudaToCudaBlitFactory = TCudaNodeFactory<CudaToCudaBlit>;
using CudaBGRAToCudaNV12PlainBlitFactory = TCudaNodeFactory<CudaBGRAToCudaNV12PlainBlit>;
using CudaNV12ToCudaBGRABlitFactory = TCudaNodeFactory<CudaNV12ToCudaBGRABlit>;
using CudaRGB32ToCudaSemiPlanarTexBlitFactory = TCudaNodeFactory<CudaRGB32ToCudaSemiPlanarTexBlit>;
using CudaRGB32ToCudaRGB32BlitFactory = TCudaNodeFactory<CudaRGB32ToCudaRGB32Blit>;
