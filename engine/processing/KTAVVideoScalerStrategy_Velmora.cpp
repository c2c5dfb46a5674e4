/*
 * Scales by wrapping both media buffers as frames and letting the converter of one long-lived
 * KTAVFrameConversion turn the source frame into the destination frame. The constructor builds
 * that conversion, and every Scale() call reuses it after resetting its options. Those options are
 * state shared between calls, so calls must not overlap.
 */
#include "engine/processing/KTAVVideoScalerStrategy_Velmora.h"

#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/frames/KTAVFrameResults.h"

KTAVVideoScalerStrategy_Velmora::KTAVVideoScalerStrategy_Velmora()
    : KTAVVideoScalerStrategy(KTAVVideoScalerAlgorithmVelmora)
{
    // A traitless destination spec: the destination frame is always given.
    const CAbstractFrameSpec spec(kFrameTypeAny, nullptr, kFrameMapModeAny, kFrameSubtypeDefault);
    mConversion = std::make_unique<KTAVFrameConversion>(spec, CManagedFrameConversion::kStoreGiven,
                                                        kFrameAliasModeBlit, kFrameOpModeAssignOrConstruct, nullptr,
                                                        nullptr, ConstructionOptions());
}

KTAVVideoScalerStrategy_Velmora::~KTAVVideoScalerStrategy_Velmora()
{
    // The conversion (and with the last one the hub) goes before the base.
    mConversion.reset();
}

CImageConversionOptions KTAVVideoScalerStrategy_Velmora::ConstructionOptions()
{
    // Each call returns a fresh set of neutral values: automatic scaling, no picture adjustments
    // and unchanged rotation. The constructor and Scale() both start from it, so a change here
    // affects both.
    CImageConversionOptions options;
    options.mOverscanRect = CImageRect();
    options.mDestRect = CImageRect();
    options.mDropField = kDropFieldAuto;
    options.mOverscanMode = kOverscanAuto;
    options.mBorderFill = 0;
    options.mScalingMode = kScalingAuto;
    options.mBrightness = 0;
    options.mContrast = 0;
    options.mSaturation = 0;
    options.mRotation = kRotationUnchanged;
    options.mApproximation = kApproxColorsOK | kApproxScalingOK;
    return options;
}

KTAVResult KTAVVideoScalerStrategy_Velmora::Scale(const KTAVMediaBufferPtr& source,
                                                  const KTAVMediaBufferPtr& destination, int32_t /*quality*/)
{
    // A buffer that is not a KTAVVideoBuffer becomes a null pointer in the cast. There is no early
    // return here; the outcome is taken from the code of Convert.
    CAbstractFramePtr sourceFrame(mConversion->MakeFrameForBuffer(std::dynamic_pointer_cast<KTAVVideoBuffer>(source)));
    CAbstractFramePtr destinationFrame(
        mConversion->MakeFrameForBuffer(std::dynamic_pointer_cast<KTAVVideoBuffer>(destination)));

    // Nothing of an earlier call's options carries over.
    CImageConversionOptions options = ConstructionOptions();
    options.mScalingMode = kResampleHigh;
    // Convert is handed the conversion itself, so the options must be stored in it before the
    // call.
    mConversion->mOptions = options;

    CAbstractFramePtr result;
    const AFResult af = mConversion->GetConverter()->Convert(sourceFrame, destinationFrame, *mConversion, &result,
                                                             nullptr, nullptr);
    return KTAVResultFromAFResult(static_cast<uint32_t>(af));
}
