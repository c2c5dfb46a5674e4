/*
 * Tells the conversion system which CUDA conversions exist and which node performs each. A
 * constant table of keys describes the supported pairs of frame types, subtypes, formats and
 * scaling modes; the registration function builds one static factory per key and points it at its
 * row. A span modifier complements them by suggesting intermediate frame kinds when a conversion
 * ends in a CUDA frame. Table and factories are tied together by index alone, so they must change
 * together.
 */
#include "portable-core/frames/cuda/RegisterCudaConversionNodes.h"

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionSpanModifier.h"
#include "portable-core/frames/conversion/TRegisteredSpanModifier.h"
#include "portable-core/frames/cuda/CudaBGRAToCudaNV12PlainBlit.h"
#include "portable-core/frames/cuda/CudaConversionNodeFactories.h"
#include "portable-core/frames/cuda/CudaNV12ToCudaBGRABlit.h"
#include "portable-core/frames/cuda/CudaRGB32ToCudaRGB32Blit.h"
#include "portable-core/frames/cuda/CudaRGB32ToCudaSemiPlanarTexBlit.h"
#include "portable-core/frames/cuda/CudaToCudaBlit.h"
#include "portable-core/frames/cuda/CudaToMemoryBlit.h"
#include "portable-core/frames/cuda/MemoryToCudaBlit.h"

namespace {

using Key = CAbstractFrameConversionNodeFactoryKey;

// Every bit set here is also set in kResampling, which adds 0x32 to the low byte.
constexpr uint32_t kPlainScaling = 0x00010001;
// Also the low-quality resampling modes.
constexpr uint32_t kResampling = 0x00010033;
// kAssign fills the operation field and kBlit the aliasing field of each key.
constexpr uint32_t kAssign = 1;
constexpr uint32_t kBlit = 2;
// Used in both format fields of the upload, download and copy keys, whose nodes work on two frames
// of the same format, in place of one row per format.
constexpr int32_t kSame = 20;
// Map-mode bits, given for the source first and then the destination. The upload pairs kRead on
// the CPU frame with kTarget on the CUDA frame; the download pairs kTarget with kWrite.
constexpr uint32_t kRead = 1;
constexpr uint32_t kWrite = 2;
constexpr uint32_t kTarget = 8;

// operations, aliasing, types, subtypes, formats, map-mode bits, scaling.
constinit const Key kKeys[] = {
    {kAssign, kBlit, kFrameTypeMemoryBuffer, kFrameTypeCuda, 1, 1, kSame, kSame, kRead, kTarget, kPlainScaling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeMemoryBuffer, 1, 1, kSame, kSame, kTarget, kWrite, kPlainScaling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 1, 1, kSame, kSame, 0, kTarget, kPlainScaling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 9, 1, kSame, kSame, 0, kTarget, kPlainScaling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 7, 0, 7, 12, kTarget, kTarget, kPlainScaling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 7, 12, kTarget, kTarget, kResampling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 8, 12, kTarget, kTarget, kResampling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 6, 12, kTarget, kTarget, kResampling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 7, 13, kTarget, kTarget, kResampling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 8, 13, kTarget, kTarget, kResampling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 6, 13, kTarget, kTarget, kResampling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 12, 7, kTarget, kTarget, kPlainScaling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 7, 7, kTarget, kTarget, kPlainScaling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 6, 6, kTarget, kTarget, kPlainScaling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 8, 8, kTarget, kTarget, kPlainScaling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 7, 7, kTarget, kTarget, kResampling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 6, 6, kTarget, kTarget, kResampling},
    {kAssign, kBlit, kFrameTypeCuda, kFrameTypeCuda, 0, 0, 8, 8, kTarget, kTarget, kResampling},
};

// Intermediate CUDA kinds for conversions into CUDA frames.
class CudaSpanModifiers : public CAbstractFrameConversionSpanModifier {
public:
    // Adds candidates to the span in place, chosen by the destination's subtype; the source
    // matters just in the default case. A span without a conversion, or one that does not end in a
    // CUDA frame, is left as it was.
    void Modify(CAbstractFrameConversionSpan& span) override
    {
        if (!span.mConversion)
            return;
        const CAbstractFrameSpec& dest = span.mConversion->GetDest().mSpec;
        if (dest.GetType() != kFrameTypeCuda)
            return;
        switch (dest.GetSubtype()) {
        // Memory aliased from Direct3D 11 can be reached through a frame of that API, so that kind
        // is offered even when the source is a CUDA frame.
        case kFrameSubtypeCudaD3D11Aliased:
            CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeDirect3D11, kFrameSubtypeDefault);
            return;
        // Direct3D 9 has two kinds of frame to go through, the default one and the video
        // processor's.
        case kFrameSubtypeCudaD3D9Aliased:
            CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeDirect3D9, kFrameSubtypeDefault);
            CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeDirect3D9,
                                                              kFrameSubtypeD3D9VideoProcessor);
            return;
        default:
            // CUDA to CUDA conversions have nodes of their own in the table and get no extra step.
            if (span.mConversion->GetSource().mSpec.GetType() == kFrameTypeCuda)
                return;
            // Gives other sources a CUDA frame to stop at first. A CPU frame can go into a
            // host-mapped one, from which the key with subtypes 9 and 1 copies to a default CUDA
            // frame.
            CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeCuda, kFrameSubtypeCudaHostMapAliased);
            CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeCuda, kFrameSubtypeCudaD3D9Aliased);
            CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeCuda, kFrameSubtypeCudaD3D11Aliased);
            return;
        }
    }
};

}  // namespace

// Each factory receives the address of its row in kKeys, which has static storage and so remains
// valid as long as the factories do. Inserting a row in the middle shifts the rows behind it and
// would pair factories with the wrong keys.
void RegisterCudaConversionNodes()
{
    // Function-local statics: built once, by the first caller, destroyed at exit.
    static const MemoryToCudaBlitFactory sUpload("MemoryToCudaBlit", &kKeys[0], 100);
    static const CudaToMemoryBlitFactory sDownload("CudaToMemoryBlit", &kKeys[1], 100);
    static const CudaToCudaBlitFactory sCopy("CudaToCudaBlit", &kKeys[2], 100);
    // Same node as the line above, for a source of subtype 9 instead of 1.
    static const CudaToCudaBlitFactory sCopyHostMapped("CudaToCudaBlit", &kKeys[3], 100);
    static const CudaBGRAToCudaNV12PlainBlitFactory sPlain("CudaBGRAToCudaNV12PlainBlit", &kKeys[4], 30);
    // These six keys combine source formats 7, 8 and 6 with destinations 12 and 13, the pairs the
    // node's Perform accepts. The number in each variable name is the key's index plus one.
    static const CudaRGB32ToCudaSemiPlanarTexBlitFactory sTex6("CudaRGB32ToCudaSemiPlanarTexBlit", &kKeys[5], 35);
    static const CudaRGB32ToCudaSemiPlanarTexBlitFactory sTex7("CudaRGB32ToCudaSemiPlanarTexBlit", &kKeys[6], 35);
    static const CudaRGB32ToCudaSemiPlanarTexBlitFactory sTex8("CudaRGB32ToCudaSemiPlanarTexBlit", &kKeys[7], 35);
    static const CudaRGB32ToCudaSemiPlanarTexBlitFactory sTex9("CudaRGB32ToCudaSemiPlanarTexBlit", &kKeys[8], 35);
    static const CudaRGB32ToCudaSemiPlanarTexBlitFactory sTex10("CudaRGB32ToCudaSemiPlanarTexBlit", &kKeys[9], 35);
    static const CudaRGB32ToCudaSemiPlanarTexBlitFactory sTex11("CudaRGB32ToCudaSemiPlanarTexBlit", &kKeys[10], 35);
    // 12 to 7 is the one semi-planar to RGB pair registered here.
    static const CudaNV12ToCudaBGRABlitFactory sToBGRA("CudaNV12ToCudaBGRABlit", &kKeys[11], 30);
    // Formats 7, 6 and 8 appear twice, first with plain scaling and then with resampling; source
    // and destination format are equal in each row, as the node requires.
    static const CudaRGB32ToCudaRGB32BlitFactory sRGB13("CudaRGB32ToCudaRGB32Blit", &kKeys[12], 25);
    static const CudaRGB32ToCudaRGB32BlitFactory sRGB14("CudaRGB32ToCudaRGB32Blit", &kKeys[13], 25);
    static const CudaRGB32ToCudaRGB32BlitFactory sRGB15("CudaRGB32ToCudaRGB32Blit", &kKeys[14], 25);
    static const CudaRGB32ToCudaRGB32BlitFactory sRGB16("CudaRGB32ToCudaRGB32Blit", &kKeys[15], 35);
    static const CudaRGB32ToCudaRGB32BlitFactory sRGB17("CudaRGB32ToCudaRGB32Blit", &kKeys[16], 35);
    static const CudaRGB32ToCudaRGB32BlitFactory sRGB18("CudaRGB32ToCudaRGB32Blit", &kKeys[17], 35);
    // Built last and therefore destroyed first at exit, before the factories.
    static TRegisteredSpanModifier<CudaSpanModifiers> sSpans;
}
