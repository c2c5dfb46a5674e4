#include "portable-core/frames/conversion/CPUConversionConditions.h"

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"
#include "portable-core/logging/RelayLogging.h"

bool CanAliasOnCPU(const CAbstractFrameConversion& conversion)
{
    const CAbstractFrameSpec& source = conversion.GetSource().mSpec;
    const CAbstractFrameSpec& dest = conversion.GetDest().mSpec;
    return source.HasTraits() && dest.HasTraits() &&
           source.GetTraits().Matches(dest.GetTraits(), CImageMatchRule{7, 7, 7}) &&
           CImageConversionOptions::IsNoOp(conversion.mOptions, nullptr);
}

bool CanBlitOnCPU(const CAbstractFrameConversion& conversion)
{
    const CAbstractFrameSpec& source = conversion.GetSource().mSpec;
    const CAbstractFrameSpec& dest = conversion.GetDest().mSpec;
    if (!source.HasTraits() || !dest.HasTraits())
        return false;
    // The converter holds only its logger, so one serves every thread.
    static const QVBasicConverter converter(GetGlobalRelayLogger());
    return converter.CanConvert(source.GetTraits(), dest.GetTraits(), conversion.mOptions);
}
