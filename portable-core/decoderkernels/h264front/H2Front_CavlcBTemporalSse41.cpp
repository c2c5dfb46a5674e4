// The CavlcBTemporal kernel, SSE4.1 form.
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2RecordSink.h"
#include "portable-core/decoderkernels/h264common/H2Sse41Ops.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "portable-core/decoderkernels/h264front/H2FrontSliceDecoder.h"

int32_t H2FrontSse41::H2FrontDecodeCavlcBTemporal(H2KernelContext* context)
{
    return H2FrontSliceDecoder<H2KernelConfig<H2KernelKind::CavlcBTemporal, H2RecordSink, H2Sse41Ops>>::Decode(context);
}
