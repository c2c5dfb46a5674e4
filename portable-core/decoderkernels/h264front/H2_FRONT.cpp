// The entry points: each picks the form of its kernel for this call and
// stores the result.
#include "portable-core/decoderkernels/h264front/H2_FRONT.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264common/H2LayoutSignatureWords.h"
#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "portable-core/decoderkernels/h264common/H2PlaneSet.h"
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"

// The records this unit exchanges have the sizes its layout reports.
static_assert(kH2LayoutSignature[3] == 384);
// These compile-time checks tie single signature words to the records they describe: word 8 to the
// record slot size, words 10, 11, 14 and 16 to the sizes of four structs. A record that grows
// without a matching change to kH2LayoutSignature stops the build here, before a caller could
// compare its own layout with a stale word.
static_assert(kH2LayoutSignature[8] == kH2RecordSlotBytes);
static_assert(kH2LayoutSignature[10] == sizeof(H2MbResidual));
static_assert(kH2LayoutSignature[11] == sizeof(H2MacroblockRecord));
// Word 12 is an offset, not a size, so it also catches a field inserted before residual when the
// total size of the record stays the same, for instance because padding absorbs it.
static_assert(kH2LayoutSignature[12] == offsetof(H2MacroblockRecord, residual));
static_assert(kH2LayoutSignature[14] == sizeof(H2PlaneSet));
static_assert(kH2LayoutSignature[16] == sizeof(H2KernelContext));

// Run indexes this table with int(kind), so the entries must stand in the order of H2KernelKind.
// All of them have the same function type, so two swapped lines would still compile and would
// decode with the wrong kernel.
const H2FrontKernel H2FrontScalar::kKernels[kH2KernelKindCount] = {
    &H2FrontDecodeCavlcI,
    &H2FrontDecodeCavlcP,
    &H2FrontDecodeCavlcBSpatial,
    &H2FrontDecodeCavlcBTemporal,
    &H2FrontDecodeCabacI,
    &H2FrontDecodeCabacP,
    &H2FrontDecodeCabacBSpatial,
    &H2FrontDecodeCabacBTemporal,
    &H2FrontDecodeCavlcIMbaff,
    &H2FrontDecodeCavlcPMbaff,
    &H2FrontDecodeCavlcBSpatialMbaff,
    &H2FrontDecodeCavlcBTemporalMbaff,
    &H2FrontDecodeCabacIMbaff,
    &H2FrontDecodeCabacPMbaff,
    &H2FrontDecodeCabacBSpatialMbaff,
    &H2FrontDecodeCabacBTemporalMbaff,
};

// The order is the same as in the scalar table. The unqualified names are looked up in
// H2FrontSse41 first, because the table being defined belongs to it.
const H2FrontKernel H2FrontSse41::kKernels[kH2KernelKindCount] = {
    &H2FrontDecodeCavlcI,
    &H2FrontDecodeCavlcP,
    &H2FrontDecodeCavlcBSpatial,
    &H2FrontDecodeCavlcBTemporal,
    &H2FrontDecodeCabacI,
    &H2FrontDecodeCabacP,
    &H2FrontDecodeCabacBSpatial,
    &H2FrontDecodeCabacBTemporal,
    &H2FrontDecodeCavlcIMbaff,
    &H2FrontDecodeCavlcPMbaff,
    &H2FrontDecodeCavlcBSpatialMbaff,
    &H2FrontDecodeCavlcBTemporalMbaff,
    &H2FrontDecodeCabacIMbaff,
    &H2FrontDecodeCabacPMbaff,
    &H2FrontDecodeCabacBSpatialMbaff,
    &H2FrontDecodeCabacBTemporalMbaff,
};

// The count and the loop bound come from one constant, so the caller can rely on exactly count
// values being filled. The words are converted from unsigned to signed on the way.
void H2FrontGetLayout(H2UnitLayout* layout)
{
    layout->count = int32_t(kH2LayoutSignatureCount);
    for (uint32_t i = 0; i < kH2LayoutSignatureCount; ++i)
        layout->values[i] = int32_t(kH2LayoutSignature[i]);
}

namespace {

// The shared body of the sixteen entry points. It does not check kind against the table size; that
// holds because each caller below passes a fixed enumerator.
int32_t Run(H2KernelKind kind, H2KernelContext* context)
{
    // The feature word is read on every call, not cached, so clearing its SSE4.1 bit sends the
    // next call to the scalar table.
    const bool vector = (NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0;
    const H2FrontKernel kernel = (vector ? H2FrontSse41::kKernels : H2FrontScalar::kKernels)[int(kind)];
    const int32_t result = kernel(context);
    // Stored after the kernel returns, so it replaces whatever the field held. The cast keeps the
    // bits of a negative result: damage at address 5 gives ~5 = -6, stored as 0xFFFFFFFA.
    context->result = uint32_t(result);
    return result;
}

}  // namespace

// Each entry point only binds its kernel kind. The context must not be null, since Run writes the
// result through it.
int32_t H2FrontRunCavlcI(H2KernelContext* context) { return Run(H2KernelKind::CavlcI, context); }
int32_t H2FrontRunCavlcP(H2KernelContext* context) { return Run(H2KernelKind::CavlcP, context); }
int32_t H2FrontRunCavlcBSpatial(H2KernelContext* context) { return Run(H2KernelKind::CavlcBSpatial, context); }
int32_t H2FrontRunCavlcBTemporal(H2KernelContext* context) { return Run(H2KernelKind::CavlcBTemporal, context); }
int32_t H2FrontRunCabacI(H2KernelContext* context) { return Run(H2KernelKind::CabacI, context); }
int32_t H2FrontRunCabacP(H2KernelContext* context) { return Run(H2KernelKind::CabacP, context); }
int32_t H2FrontRunCabacBSpatial(H2KernelContext* context) { return Run(H2KernelKind::CabacBSpatial, context); }
int32_t H2FrontRunCabacBTemporal(H2KernelContext* context) { return Run(H2KernelKind::CabacBTemporal, context); }
int32_t H2FrontRunCavlcIMbaff(H2KernelContext* context) { return Run(H2KernelKind::CavlcIMbaff, context); }
int32_t H2FrontRunCavlcPMbaff(H2KernelContext* context) { return Run(H2KernelKind::CavlcPMbaff, context); }
int32_t H2FrontRunCavlcBSpatialMbaff(H2KernelContext* context) { return Run(H2KernelKind::CavlcBSpatialMbaff, context); }
int32_t H2FrontRunCavlcBTemporalMbaff(H2KernelContext* context) { return Run(H2KernelKind::CavlcBTemporalMbaff, context); }
int32_t H2FrontRunCabacIMbaff(H2KernelContext* context) { return Run(H2KernelKind::CabacIMbaff, context); }
int32_t H2FrontRunCabacPMbaff(H2KernelContext* context) { return Run(H2KernelKind::CabacPMbaff, context); }
int32_t H2FrontRunCabacBSpatialMbaff(H2KernelContext* context) { return Run(H2KernelKind::CabacBSpatialMbaff, context); }
int32_t H2FrontRunCabacBTemporalMbaff(H2KernelContext* context) { return Run(H2KernelKind::CabacBTemporalMbaff, context); }
