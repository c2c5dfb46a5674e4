#include "tests/support/decoderkernels/h264host/CH2HostRecordReconstructor.h"

#include "portable-core/decoderkernels/h264common/H2IntraPrediction.h"
#include "portable-core/decoderkernels/h264common/H2KernelConfig.h"
#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"
#include "portable-core/decoderkernels/h264common/H2PixelSink.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"

#include <cstddef>

namespace {

using Intra = H2IntraPrediction<H2KernelConfig<H2KernelKind::CavlcI, H2PixelSink, H2ScalarOps>>;

}  // namespace

CH2HostRecordReconstructor::CH2HostRecordReconstructor(CH2HostPicture& picture, const H2IntraShuffleTable& shuffles,
                                                       bool byteShuffles)
    : mPicture(picture), mShuffles(shuffles), mByteShuffles(byteShuffles)
{
}

void CH2HostRecordReconstructor::Apply(const H2MacroblockRecord& record, int view, bool mbaff, int32_t addr)
{
    const int32_t width = mPicture.WidthInMbs();
    const int32_t pair = mbaff ? addr >> 1 : addr;
    const int32_t row = pair / width, x = pair % width;
    const int32_t field = (record.flags & kH2MbFieldFlag) ? 1 : 0;
    const int32_t bottom = mbaff ? (addr & 1) : 0;
    const int k = mbaff ? int(field + (field & bottom)) : view;
    const int32_t sampleRow = mbaff && !field ? 2 * row + bottom : row;
    const H2StructureView& v = mPicture.View(k);
    uint8_t* luma = v.mPlaneY + (ptrdiff_t(sampleRow) * v.mStrideY + x) * 16;
    uint8_t* cb = v.mPlaneCb + (ptrdiff_t(sampleRow) * v.mStrideCb + x) * 8;
    uint8_t* cr = v.mPlaneCr + (ptrdiff_t(sampleRow) * v.mStrideCb + x) * 8;
    const int16_t* residual = (record.flags & kH2MbResidual) ? record.residual.mCoefficients.mValues : nullptr;
    Intra::PredictChroma(cb, cr, v.mStrideCb, record.chromaMode, residual);
    if (!(record.flags & kH2MbIntraNxN))
        Intra::Predict16x16(luma, v.mStrideY, int((record.flags >> kH2MbIntra16x16PredModeShift) & 3),
                            record.chromaMode, residual, mScratch);
    else if (record.cbpSummary & 0x80)
        Intra::Predict8x8(luma, v.mStrideY, record.intraModes, residual, mShuffles, mByteShuffles);
    else
        Intra::Predict4x4(luma, v.mStrideY, record.intraModes, residual, mShuffles, mByteShuffles);
}
