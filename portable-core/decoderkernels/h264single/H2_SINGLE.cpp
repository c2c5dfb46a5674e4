// The entry points: each picks the form of its kernel for this call and
// stores the status.
#include "portable-core/decoderkernels/h264single/H2_SINGLE.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264common/H2LayoutSignatureWords.h"
#include "portable-core/decoderkernels/h264single/H2SingleKernels.h"

// The position of an entry is the value of its H2KernelKind: Run turns the kind straight into an
// index. A new kind needs an entry at the same place in both tables, since a missing last entry
// would be a null pointer.
const H2SingleKernel H2SingleScalar::kKernels[kH2KernelKindCount] = {
    &H2Single_CavlcI,
    &H2Single_CavlcP,
    &H2Single_CavlcBSpatial,
    &H2Single_CavlcBTemporal,
    &H2Single_CabacI,
    &H2Single_CabacP,
    &H2Single_CabacBSpatial,
    &H2Single_CabacBTemporal,
    &H2Single_CavlcIMbaff,
    &H2Single_CavlcPMbaff,
    &H2Single_CavlcBSpatialMbaff,
    &H2Single_CavlcBTemporalMbaff,
    &H2Single_CabacIMbaff,
    &H2Single_CabacPMbaff,
    &H2Single_CabacBSpatialMbaff,
    &H2Single_CabacBTemporalMbaff,
};

// The same names as above, but resolved in H2SingleSse41, so these are the vector functions.
// Taking their addresses runs no SSE4.1 code; that happens only once Run has chosen this table.
const H2SingleKernel H2SingleSse41::kKernels[kH2KernelKindCount] = {
    &H2Single_CavlcI,
    &H2Single_CavlcP,
    &H2Single_CavlcBSpatial,
    &H2Single_CavlcBTemporal,
    &H2Single_CabacI,
    &H2Single_CabacP,
    &H2Single_CabacBSpatial,
    &H2Single_CabacBTemporal,
    &H2Single_CavlcIMbaff,
    &H2Single_CavlcPMbaff,
    &H2Single_CavlcBSpatialMbaff,
    &H2Single_CavlcBTemporalMbaff,
    &H2Single_CabacIMbaff,
    &H2Single_CabacPMbaff,
    &H2Single_CabacBSpatialMbaff,
    &H2Single_CabacBTemporalMbaff,
};

// The buffer must have room for the count and all the words: with a count of 20, the last write
// goes to out[20], the 21st word.
void H2LayoutSignature(uint32_t* out)
{
    // The count takes word 0, which shifts every layout word by one: kH2LayoutSignature[3] is
    // found in out[4].
    out[0] = kH2LayoutSignatureCount;
    for (uint32_t i = 0; i < kH2LayoutSignatureCount; ++i)
        out[1 + i] = kH2LayoutSignature[i];
}

namespace {

// The path all sixteen entry points take: choose a table, call the kernel, store its status. The
// kind is not range checked, which the fixed enumerators below make unnecessary.
int32_t Run(H2KernelKind kind, H2SliceContext* context)
{
    // Tested anew for each slice, so both forms must accept the same context and consecutive
    // slices may use different ones if the feature word changes.
    const bool vector = (NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0;
    const H2SingleKernel kernel = (vector ? H2SingleSse41::kKernels : H2SingleScalar::kKernels)[int(kind)];
    const int32_t status = kernel(context);
    // The status keeps its sign here: an error in macroblock 7 is ~7 = -8, and applying ~ again
    // gives back 7. A value of zero or more is an address, so the sign alone tells the two cases
    // apart.
    context->mStatus = status;
    return status;
}

}  // namespace

// The kind named here must match the function name, because nothing else connects an entry point
// to its kernel.
int32_t H2Single_CavlcIEntry(H2SliceContext* context) { return Run(H2KernelKind::CavlcI, context); }
int32_t H2Single_CavlcPEntry(H2SliceContext* context) { return Run(H2KernelKind::CavlcP, context); }
int32_t H2Single_CavlcBSpatialEntry(H2SliceContext* context) { return Run(H2KernelKind::CavlcBSpatial, context); }
int32_t H2Single_CavlcBTemporalEntry(H2SliceContext* context) { return Run(H2KernelKind::CavlcBTemporal, context); }
int32_t H2Single_CabacIEntry(H2SliceContext* context) { return Run(H2KernelKind::CabacI, context); }
int32_t H2Single_CabacPEntry(H2SliceContext* context) { return Run(H2KernelKind::CabacP, context); }
int32_t H2Single_CabacBSpatialEntry(H2SliceContext* context) { return Run(H2KernelKind::CabacBSpatial, context); }
int32_t H2Single_CabacBTemporalEntry(H2SliceContext* context) { return Run(H2KernelKind::CabacBTemporal, context); }
int32_t H2Single_CavlcIMbaffEntry(H2SliceContext* context) { return Run(H2KernelKind::CavlcIMbaff, context); }
int32_t H2Single_CavlcPMbaffEntry(H2SliceContext* context) { return Run(H2KernelKind::CavlcPMbaff, context); }
int32_t H2Single_CavlcBSpatialMbaffEntry(H2SliceContext* context) { return Run(H2KernelKind::CavlcBSpatialMbaff, context); }
int32_t H2Single_CavlcBTemporalMbaffEntry(H2SliceContext* context) { return Run(H2KernelKind::CavlcBTemporalMbaff, context); }
int32_t H2Single_CabacIMbaffEntry(H2SliceContext* context) { return Run(H2KernelKind::CabacIMbaff, context); }
int32_t H2Single_CabacPMbaffEntry(H2SliceContext* context) { return Run(H2KernelKind::CabacPMbaff, context); }
int32_t H2Single_CabacBSpatialMbaffEntry(H2SliceContext* context) { return Run(H2KernelKind::CabacBSpatialMbaff, context); }
int32_t H2Single_CabacBTemporalMbaffEntry(H2SliceContext* context) { return Run(H2KernelKind::CabacBTemporalMbaff, context); }
