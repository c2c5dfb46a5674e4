// The CavlcBTemporalMbaff kernel, scalar reference form.
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2RecordSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "portable-core/decoderkernels/h264front/H2FrontSliceDecoder.h"

int32_t H2FrontScalar::H2FrontDecodeCavlcBTemporalMbaff(H2KernelContext* context)
{
    return H2FrontSliceDecoder<H2KernelConfig<H2KernelKind::CavlcBTemporalMbaff, H2RecordSink, H2ScalarOps>>::Decode(context);
}
