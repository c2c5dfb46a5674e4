// The CavlcI kernel, SSE4.1 form.
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2Sse41Ops.h"
#include "portable-core/decoderkernels/h264common/H2SliceDecoder.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"

// Differs from a scalar kernel in the operations class, H2Sse41Ops; the pixel sink and the slice
// decoder template are the ones the scalar form uses.
int32_t H2SingleSse41::H2Single_CavlcI(H2SliceContext* context)
{
    return H2SliceDecoder<H2KernelConfig<H2KernelKind::CavlcI, H2PixelSink, H2Sse41Ops>>::Decode(context);
}
