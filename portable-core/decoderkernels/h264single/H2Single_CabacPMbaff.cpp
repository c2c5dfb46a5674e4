// The CabacPMbaff kernel, scalar reference form.
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "portable-core/decoderkernels/h264common/H2SliceDecoder.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"

// The kind, the pixel sink and the scalar operations are all template arguments, so this source
// instantiates one specialised decoder and passes its status through unchanged.
int32_t H2SingleScalar::H2Single_CabacPMbaff(H2SliceContext* context)
{
    return H2SliceDecoder<H2KernelConfig<H2KernelKind::CabacPMbaff, H2PixelSink, H2ScalarOps>>::Decode(context);
}
